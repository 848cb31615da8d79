#!/usr/bin/env bash
# Runs the test suite of a build made with -DVURO_SANITIZE=ON (AddressSanitizer, LeakSanitizer,
# UndefinedBehaviorSanitizer). Any report fails the run: a reporting program stops with a failure
# status; AddressSanitizer's and LeakSanitizer's reports (also those of programs that a test
# starts) land in one folder that must stay empty; UndefinedBehaviorSanitizer's go to standard
# error (its runtime is a library of its own, which keeps printing there whatever log_path says),
# so the output of every test is searched for reports too. Run it inside scripts/test-env.sh, as
# `make test-asan` does.
#   usage: test-sanitized.sh BUILD_DIR [ctest arguments...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "$1" && pwd)"
shift

reports="$build/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"

keep_driver="$build/libvuro_keep_gl_driver.so"
if [ ! -f "$keep_driver" ]; then
  echo "test-sanitized: $keep_driver is missing: is $build a -DVURO_SANITIZE=ON build?" >&2
  exit 1
fi
# Keeps the GL driver loaded until exit (see scripts/keep_gl_driver.c). It comes before the
# AddressSanitizer runtime in the library list, which that runtime accepts only when told to:
# the preloaded library defines dlclose() and nothing that the runtime intercepts.
export LD_PRELOAD="$keep_driver${LD_PRELOAD:+ $LD_PRELOAD}"

# Leaks are looked for at exit; what the suppressions name is the libraries' own (see the file).
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=0:verify_asan_link_order=0:log_path=$reports/asan:log_exe_name=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
# Qt's own event loop instead of GLib's: a leak under GLib's frames could otherwise hide behind
# the GLib suppressions.
export QT_NO_GLIB=1
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$root/scripts/ubsan.supp"

status=0
# A test that fails without a report gets a second run (the instrumented build is slow, and a
# window test can run out of time); reports of either run stay in the folder and the log below.
ctest --test-dir "$build" --output-on-failure -j "${JOBS:-$(nproc)}" --timeout 900 --repeat until-pass:2 "$@" ||
  status=$?

found=$(find "$reports" -type f | sort)
if [ -n "$found" ]; then
  echo "test-sanitized: sanitizer reports:" >&2
  for f in $found; do
    echo "==== $f" >&2
    cat "$f" >&2
  done
  status=1
fi
# ctest keeps the whole output of every test of this run, passed ones included. A report that
# reached standard error instead of the folder fails the run as well.
log="$build/Testing/Temporary/LastTest.log"
pattern="runtime error: |ERROR: (AddressSanitizer|LeakSanitizer)"
if [ -f "$log" ] && grep -qE "$pattern" "$log"; then
  echo "test-sanitized: sanitizer reports in the tests' output ($log):" >&2
  grep -E -A12 "$pattern" "$log" >&2
  status=1
fi
exit "$status"
