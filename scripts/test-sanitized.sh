#!/usr/bin/env bash
# Runs the test suite of a build made with -DVURO_SANITIZE=ON (AddressSanitizer, LeakSanitizer,
# UndefinedBehaviorSanitizer). Any report fails the run: a reporting program stops with a failure
# status, and every report (also those of programs that a test starts) lands in one folder that
# must stay empty. Run it inside scripts/test-env.sh, as `make test-asan` does.
#   usage: test-sanitized.sh BUILD_DIR [ctest arguments...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "$1" && pwd)"
shift

reports="$build/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"

# Leaks are looked for at exit; what the suppressions name is the libraries' own (see the file).
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=0:log_path=$reports/asan:log_exe_name=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
# Qt's own event loop instead of GLib's: a leak under GLib's frames could otherwise hide behind
# the GLib suppressions.
export QT_NO_GLIB=1
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan:log_exe_name=1"

status=0
ctest --test-dir "$build" --output-on-failure -j "${JOBS:-$(nproc)}" --timeout 900 "$@" || status=$?

found=$(find "$reports" -type f | sort)
if [ -n "$found" ]; then
  echo "test-sanitized: sanitizer reports:" >&2
  for f in $found; do
    echo "==== $f" >&2
    cat "$f" >&2
  done
  status=1
fi
exit "$status"
