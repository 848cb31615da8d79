#!/usr/bin/env bash
# Runs every benchmark program that the build produced (bench/*) and prints its figures.
# Only executable files count: the build also leaves folders there (bench_*_autogen).
set -uo pipefail
build=${1:-build}
status=0
found=0
for exe in "$build"/bench/*/bench_*; do
  [ -f "$exe" ] && [ -x "$exe" ] || continue
  found=1
  echo "== $(basename "$exe")"
  "$exe" || { echo "!! $(basename "$exe") failed" >&2; status=1; }
done
[ $found = 1 ] || { echo "no benchmark programs under $build/bench" >&2; status=1; }
exit $status
