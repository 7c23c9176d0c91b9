#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Start-up time of vellit beside a bare GTK+ 2 window, under a private Xvfb.
#   bench/run-startup.sh [BUILD_DIR] [RUNS]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
exec "$top/tests/support/xvfb-run.sh" "$build/bench/bench_startup_driver" \
  "$build/vellit" "$build/bench/bench_bare_window" "${2:-15}"
