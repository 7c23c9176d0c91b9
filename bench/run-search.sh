#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Search and replace on a 50 MB document beside the bare toolkit loops, under a private Xvfb;
# then a Find at the end of a 20 MB file opened in two steps, beside a bare window, under a
# window manager.
# Pin it to cores of its own when the machine is shared: taskset -c 9-11 bench/run-search.sh
#   bench/run-search.sh [BUILD_DIR] [RUNS]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
runs=${2:-5}
"$top/tests/support/xvfb-run.sh" "$build/bench/bench_search_bench" "$runs"
"$top/tests/support/xvfb-run.sh" --wm env LC_ALL=C.UTF-8 NO_AT_BRIDGE=1 \
  "$build/bench/bench_search_at_end" "$runs"
