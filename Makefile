# Two commands for a new machine: `make run` and `make test`.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test bench peers service demo clean

deps:
	bash scripts/deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Only the program, not the tests and benchmarks.
run: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target vuro
	$(BUILD_DIR)/vuro

# Node packages that tests use as reference peers (installed from committed lock files).
peers: deps
	bash scripts/peers.sh

# The local stand-in for the hosted service on 127.0.0.1 (PORT, else a free port); it prints the
# VURO_API_URL to start vuro with.
service: peers
	node tests/support/service/main.js $(if $(PORT),--port $(PORT))

# Tries the program without an account: the local service, then vuro against it with a private
# profile under $(BUILD_DIR)/demo-profile; the sign-in code is approved by itself.
demo: build peers
	bash tests/support/service/demo.sh $(BUILD_DIR)

test: build peers
	bash scripts/test-env.sh ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) --timeout 600

bench: build
	bash scripts/test-env.sh bash scripts/bench.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
