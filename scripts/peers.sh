#!/usr/bin/env bash
# Installs the node packages of every tests/*/peer folder and of the local service from their
# committed lock files; given folders (relative to the top of the tree), only those.
#   usage: peers.sh [FOLDER...]
set -euo pipefail
cd "$(dirname "$0")/.."
folders=("$@")
[ ${#folders[@]} -gt 0 ] || folders=(tests/*/peer bench/*/peer tests/support/service)
for dir in "${folders[@]}"; do
  [ -f "$dir/package-lock.json" ] || continue
  stamp="$dir/node_modules/.vuro-lock-stamp"
  if [ -f "$stamp" ] && cmp -s "$stamp" "$dir/package-lock.json"; then
    continue
  fi
  echo "peers: npm ci in $dir"
  (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  cp "$dir/package-lock.json" "$stamp"
done
