#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs a libFuzzer target over its seed corpus for a bounded time; a finding fails the test
# and its input is kept in fuzz-artifacts/ of the working folder.
set -eu
# VELLIT_FUZZ_SECONDS, when set, overrides the time given.
target=$1 corpus=$2 seconds=${VELLIT_FUZZ_SECONDS:-$3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus" "$work/found"
cp -r "$corpus"/. "$work/corpus"/ 2>/dev/null || true
echo "fuzzing $(basename "$target") for $seconds s"
status=0
"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$work/found/" -print_final_stats=1 "$work/corpus" || status=$?
if [ -n "$(ls -A "$work/found")" ]; then
  mkdir -p fuzz-artifacts
  cp "$work/found"/* fuzz-artifacts/
  echo "inputs it found: $(cd fuzz-artifacts && pwd)/"
  ls fuzz-artifacts
fi
exit $status
