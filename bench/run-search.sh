#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Search and replace on a 50 MB document beside the bare toolkit loops, under a private Xvfb.
#   bench/run-search.sh [BUILD_DIR] [RUNS]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
exec "$top/tests/support/xvfb-run.sh" "$build/bench/bench_search_bench" "${2:-5}"
