#!/usr/bin/env bash
# The slowest steps of the last build of a build folder, read from its .ninja_log, and the
# totals: steps, the sum of their times (about the CPU time spent; a step that ccache answered
# counts as the little time it took) and the wall time from the first step's start to the last
# step's end. Run it after a build to see what a change cost.
#   usage: build-report.sh [BUILD_DIR] [COUNT]    (build and 20 by default)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
count="${2:-20}"
log="$build/.ninja_log"
if [ ! -f "$log" ]; then
  echo "build-report: $log is missing: build $build with Ninja first" >&2
  exit 1
fi
case "$count" in
'' | *[!0-9]*)
  echo "build-report: COUNT must be a number, not \"$count\"" >&2
  exit 1
  ;;
esac

# Lines after the header: start and end in ms since that ninja run began, the output's mtime,
# the output, the command's hash. Each run appends its steps; a run starts again near 0, so a
# step that ends before the one above it ended begins a new run (ninja's own tools read the
# log the same way). One command with several outputs is one step: same hash, same times.
steps="$(mktemp)"
trap 'rm -f "$steps"' EXIT
awk '
  BEGIN { FS = "\t" }
  NR == 1 {
    if ($0 !~ /^# ninja log v[5-9]/) { print "build-report: unknown .ninja_log format: " $0 > "/dev/stderr"; exit 1 }
    next
  }
  NF < 5 { next }
  {
    start = $1 + 0; end = $2 + 0
    if (n > 0 && end < last_end) n = 0
    last_end = end
    key = $5 "\t" start "\t" end
    if (n > 0 && key == prev_key) { outs[n] = outs[n] " " $4; next }
    prev_key = key
    n++
    starts[n] = start; ends[n] = end; outs[n] = $4
  }
  END {
    for (i = 1; i <= n; i++) printf "%d\t%d\t%d\t%s\n", ends[i] - starts[i], starts[i], ends[i], outs[i]
  }
' "$log" >"$steps"

if [ ! -s "$steps" ]; then
  echo "build-report: $log holds no steps"
  exit 0
fi
echo "The $count slowest steps of the last build in $build:"
sort -t "$(printf '\t')" -k1,1nr "$steps" |
  awk -F '\t' -v count="$count" 'NR <= count { printf "%8.1f s  %s\n", $1 / 1000, $4 }'
awk -F '\t' '
  NR == 1 { first = $2; last = $3 }
  { total += $1; if ($2 < first) first = $2; if ($3 > last) last = $3 }
  END {
    printf "%d steps; their times add up to %.1f s (%.1f min); wall %.1f s (%.1f min)\n",
      NR, total / 1000, total / 60000, (last - first) / 1000, (last - first) / 60000
  }' "$steps"
