#!/usr/bin/env bash
# Builds and runs the test suite of a -DVURO_SANITIZE=ON build a batch of test programs at a
# time, and removes each batch's programs once they ran. An instrumented test
# program links the whole client and weighs about 250 MB: all of them at once need some 30 GB,
# more than a small machine has free. The libraries, the program and its helpers are built
# once, first; any batch that fails makes the whole run fail, after every batch ran. Run it
# inside scripts/test-env.sh, as `make test-asan` does.
#   usage: test-sanitized-batches.sh BUILD_DIR [PROGRAMS_PER_BATCH]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "$1" && pwd)"
per_batch="${2:-16}"
jobs="${JOBS:-$(nproc)}"

# What the tests start or load besides themselves: the program, the probe plugin the end-to-end
# tests give it, the library the sanitizer run preloads.
cmake --build "$build" -j "$jobs" --target vuro vuro_item_probe vuro_keep_gl_driver

# Test name, its program's path, from the test files cmake wrote (ctest itself names no program
# that is not built yet). The programs are targets of the same name; one can serve several tests.
listing="$(mktemp)"
trap 'rm -f "$listing"' EXIT
find "$build" -name CTestTestfile.cmake -print0 | sort -z | xargs -0 cat |
  sed -n 's/^add_test(\[=\[\([^]]*\)\]=\] "\([^"]*\)".*/\1 \2/p' >"$listing"
if [ ! -s "$listing" ]; then
  echo "test-sanitized-batches: no tests in $build" >&2
  exit 1
fi

mapfile -t programs < <(awk '{ print $2 }' "$listing" | awk '!seen[$0]++')
echo "test-sanitized-batches: ${#programs[@]} programs, $per_batch a batch"

status=0
failed=()
for ((i = 0; i < ${#programs[@]}; i += per_batch)); do
  batch=("${programs[@]:i:per_batch}")
  targets=()
  names=()
  for program in "${batch[@]}"; do
    targets+=("$(basename "$program")")
    while read -r name path; do
      [ "$path" = "$program" ] && names+=("$name")
    done <"$listing"
  done
  echo "==== test-sanitized-batches: batch $((i / per_batch + 1)): ${targets[*]}"
  if ! cmake --build "$build" -j "$jobs" --target "${targets[@]}"; then
    status=1
    failed+=("build of ${targets[*]}")
    continue
  fi
  regex="^($(
    IFS='|'
    echo "${names[*]}"
  ))\$"
  rm -f "$build/Testing/Temporary/LastTestsFailed.log"
  if ! bash "$root/scripts/test-sanitized.sh" "$build" -R "$regex"; then
    status=1
    # ctest names the tests that failed ("number:name" a line); the batch when it wrote nothing.
    if [ -s "$build/Testing/Temporary/LastTestsFailed.log" ]; then
      failed+=("$(cut -d: -f2- "$build/Testing/Temporary/LastTestsFailed.log" | tr '\n' ' ')")
    else
      failed+=("batch: ${names[*]}")
    fi
    # Sanitizer reports are named after the program that wrote them.
    reports="$(find "$build/sanitizer-reports" -type f -printf '%f ' 2>/dev/null || true)"
    [ -z "$reports" ] || failed+=("reports: $reports")
  fi
  # The programs only: their objects (all of them together about 1 GB) and the libraries stay,
  # so that a second run only links again.
  rm -f "${batch[@]}"
done

if [ "$status" -ne 0 ]; then
  echo "test-sanitized-batches: failed:" >&2
  printf '  %s\n' "${failed[@]}" >&2
fi
exit "$status"
