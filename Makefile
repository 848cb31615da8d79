# Two commands for a new machine: `make run` and `make test`.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
# The sanitizer build and the libFuzzer build (clang) live in folders of their own.
ASAN_BUILD_DIR ?= build-asan
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_SECONDS ?= 20

.PHONY: deps configure build program run test test-asan lint fuzz bench peers service-packages service demo \
  build-report clean

deps:
	bash scripts/deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Only the program, not the tests and benchmarks.
program: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target vuro

run: program
	$(BUILD_DIR)/vuro

# Node packages that tests use as reference peers (installed from committed lock files).
peers: deps
	bash scripts/peers.sh

# Only the local service's node packages.
service-packages: deps
	bash scripts/peers.sh tests/support/service

# The local stand-in for the hosted service on 127.0.0.1 (PORT, else a free port); it prints the
# VURO_API_URL to start vuro with.
service: service-packages
	node tests/support/service/main.js $(if $(PORT),--port $(PORT))

# Tries the program without an account: the local service, then vuro against it with a private
# profile under $(BUILD_DIR)/demo-profile; the sign-in code is approved by itself.
# Builds only the program and the service's packages, not the tests.
demo: program service-packages
	bash tests/support/service/demo.sh $(BUILD_DIR)

# A test that fails gets a second run, as under the sanitizers: on a machine loaded by the whole
# suite at once a window test can still run out of time. A fault that shows every time fails both.
test: build peers
	bash scripts/test-env.sh ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) --timeout 600 --repeat until-pass:2

# The whole test suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer; any
# sanitizer report fails it. -O1 and line tables only keep the build quick; warnings are not
# errors here: the instrumentation makes GCC guess at paths the normal build (-Werror) does not.
# Built and run a batch of test programs at a time: the instrumented programs of the whole
# suite do not fit on a small machine's disk together.
test-asan: deps peers
	cmake -S . -B $(ASAN_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DVURO_SANITIZE=ON \
	  -DVURO_WERROR=OFF -DVURO_BUILD_BENCH=OFF
	JOBS=$(JOBS) bash scripts/test-env.sh bash scripts/test-sanitized-batches.sh $(ASAN_BUILD_DIR)

# qmllint on every QML module (settings in .qmllint.ini), the co_await check, the check that
# every QML Text states its textFormat, the check that views draw text in the kit's text styles
# and the check that every record of sdk/models is compiled once, in its family's .cpp.
lint: build
	python3 scripts/check-coawait.py --self-test
	python3 scripts/check-coawait.py
	python3 scripts/check-textformat.py --self-test
	python3 scripts/check-textformat.py
	python3 scripts/check-font-literals.py --self-test
	python3 scripts/check-font-literals.py
	python3 scripts/check-record-codecs.py --self-test
	python3 scripts/check-record-codecs.py
	cmake --build $(BUILD_DIR) --target all_qmllint

# Builds the libFuzzer targets with clang and runs each for FUZZ_SECONDS from its corpus. Warnings
# are errors in the g++ build of `make test`; clang warns on other things and only fuzzes here.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	  -DVURO_FUZZ=ON -DVURO_BUILD_BENCH=OFF -DVURO_WERROR=OFF
	cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS) --target fuzz_record fuzz_instant fuzz_crdt_apply_update \
	  fuzz_crdt_merge_updates
	bash scripts/fuzz.sh $(FUZZ_BUILD_DIR) $(FUZZ_SECONDS)

bench: build
	bash scripts/test-env.sh bash scripts/bench.sh $(BUILD_DIR)

# The slowest steps of the last build in BUILD_DIR, and the totals.
build-report:
	bash scripts/build-report.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) $(ASAN_BUILD_DIR) $(FUZZ_BUILD_DIR)
