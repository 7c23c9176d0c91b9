#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The cost of keeping drafts: main-loop stalls at 1, 20 and 100 MB, and typing with drafts on
# and off, under a private Xvfb with a private state folder.
#   bench/run-draft-cost.sh [BUILD_DIR] [ROUNDS]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
export LC_ALL=C.UTF-8 GTK_IM_MODULE=gtk-im-context-simple NO_AT_BRIDGE=1
state=$(mktemp -d)
trap 'rm -rf "$state"' EXIT
export XDG_STATE_HOME=$state
"$top/tests/support/xvfb-run.sh" "$build/bench/bench_draft_cost" "${2:-3}"
