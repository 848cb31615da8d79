#!/usr/bin/env bash
# Runs every libFuzzer target of a VURO_FUZZ build for a bounded time, each from a copy of its
# committed corpus (new inputs it finds stay in the copy). A crash, a sanitizer report or a
# failed check stops the run with the input that caused it kept under BUILD_DIR/fuzz-runs.
#   usage: fuzz.sh BUILD_DIR [SECONDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "$1" && pwd)"
seconds="${2:-20}"

# target executable (relative to the build) and its corpus (relative to the source tree)
targets=(
  "tests/records/fuzz_record tests/records/fuzz/corpus/record"
  "tests/records/fuzz_instant tests/records/fuzz/corpus/instant"
  "tests/crdt/fuzz_crdt_apply_update tests/crdt/fuzz/corpus/apply_update"
  "tests/crdt/fuzz_crdt_merge_updates tests/crdt/fuzz/corpus/merge_updates"
)

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
runs="$build/fuzz-runs"
rm -rf "$runs"
failed=0
for entry in "${targets[@]}"; do
  read -r target corpus <<<"$entry"
  name="$(basename "$target")"
  work="$runs/$name"
  mkdir -p "$work/corpus"
  cp "$root/$corpus"/* "$work/corpus/"
  echo "fuzz: $name for ${seconds}s from $(ls "$root/$corpus" | wc -l) inputs"
  if ! (cd "$work" && "$build/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 corpus >"$work/log" 2>&1); then
    echo "fuzz: $name FAILED; its log and the failing input are in $work" >&2
    tail -n 60 "$work/log" >&2
    failed=1
  else
    grep -E '^stat::number_of_executed_units|^Done' "$work/log" | sed "s/^/fuzz: $name: /" || true
  fi
done
exit "$failed"
