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

# ctest keeps the whole output of every test of its last run, passed ones included. A report
# that reached standard error instead of the folder fails the run as well.
log="$build/Testing/Temporary/LastTest.log"
pattern="runtime error: |ERROR: (AddressSanitizer|LeakSanitizer)"
check_log() {
  if [ -f "$log" ] && grep -qE "$pattern" "$log"; then
    echo "test-sanitized: sanitizer reports in the tests' output ($log):" >&2
    grep -E -A12 "$pattern" "$log" >&2
    return 1
  fi
}

show_reports() {
  for f in "$@"; do
    echo "==== $f" >&2
    cat "$f" >&2
  done
}

status=0
# A test that fails without a report gets a second run (the instrumented build is slow, and a
# window test can run out of time); reports of either run stay in the folder and the log below.
ctest --test-dir "$build" --output-on-failure -j "${JOBS:-$(nproc)}" --timeout 900 --repeat until-pass:2 "$@" ||
  status=$?
check_log || status=1

mapfile -t found < <(find "$reports" -type f | sort)
if [ "${#found[@]}" -gt 0 ] && [ -z "$(grep -LE "ERROR: LeakSanitizer" "${found[@]}")" ] &&
  ! grep -qE "ERROR: AddressSanitizer|runtime error: " "${found[@]}"; then
  # Leaks only. A run that a failed check cut short leaves what the test would have freed at its
  # end, and the retry above keeps that run's report: the tests of the programs that reported
  # run once more, with an empty folder, and must then be clean. A leak that comes back fails.
  echo "test-sanitized: leak reports; the tests of their programs run again:" >&2
  show_reports "${found[@]}"
  programs="$(printf '%s\n' "${found[@]}" | sed -E 's#.*/asan\.(.*)\.[0-9]+$#\1#' | sort -u | tr '\n' ' ')"
  names="$(ctest --test-dir "$build" --show-only=json-v1 "$@" | python3 -c '
import json, os, sys
programs = set(sys.argv[1].split())
tests = json.load(sys.stdin)["tests"]
program_of = {t["name"]: os.path.basename((t.get("command") or [""])[0]) for t in tests}
# A report of a program that a test started (the client under an end-to-end test) names no test
# program: then every test of the run goes again.
if programs - set(program_of.values()):
    print("|".join(program_of))
else:
    print("|".join(n for n, p in program_of.items() if p in programs))
' "$programs")"
  rm -rf "$reports"
  mkdir -p "$reports"
  ctest --test-dir "$build" --output-on-failure -j "${JOBS:-$(nproc)}" --timeout 900 --repeat until-pass:2 -R "^($names)\$" ||
    status=1
  check_log || status=1
  mapfile -t found < <(find "$reports" -type f | sort)
fi
if [ "${#found[@]}" -gt 0 ]; then
  echo "test-sanitized: sanitizer reports:" >&2
  show_reports "${found[@]}"
  status=1
fi
exit "$status"
