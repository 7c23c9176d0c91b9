#!/usr/bin/env bash
# Runs a libFuzzer target over its seed corpus for a bounded time; a finding fails the test.
set -eu
# VELLIT_FUZZ_SECONDS, when set, overrides the time given.
target=$1 corpus=$2 seconds=${VELLIT_FUZZ_SECONDS:-$3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$corpus"/. "$work"/ 2>/dev/null || true
exec "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$work/" -print_final_stats=1 "$work"
