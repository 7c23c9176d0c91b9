#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# How long a keystroke waits for its draft at 1, 20 and 100 MB, just after the open and after
# a paste, under a private Xvfb with a private state folder.
#   bench/run-draft-delay.sh [BUILD_DIR] [ROUNDS]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
export LC_ALL=C.UTF-8 GTK_IM_MODULE=gtk-im-context-simple NO_AT_BRIDGE=1
state=$(mktemp -d)
trap 'rm -rf "$state"' EXIT
export XDG_STATE_HOME=$state
"$top/tests/support/xvfb-run.sh" "$build/bench/bench_draft_delay" "${2:-3}"
