#!/usr/bin/env bash
# Runs a libFuzzer target over its seed corpus for a bounded time; a finding fails the test
# and is kept in the current folder.
set -eu
# VELLIT_FUZZ_SECONDS, when set, overrides the time given.
target=$1 corpus=$2 seconds=${VELLIT_FUZZ_SECONDS:-$3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus" "$work/found"
cp -r "$corpus"/. "$work/corpus"/ 2>/dev/null || true
status=0
"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$work/found/" -print_final_stats=1 "$work/corpus" || status=$?
for f in "$work"/found/*; do
  [ -e "$f" ] || continue
  kept="$PWD/$(basename "$target")-$(basename "$f")"
  cp "$f" "$kept"
  echo "finding kept in $kept" >&2
done
exit $status
