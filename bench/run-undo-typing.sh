#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Typing, Undo and Redo with the undo recorder attached and detached, under a private Xvfb.
#   bench/run-undo-typing.sh [BUILD_DIR] [ROUNDS]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
export LC_ALL=C.UTF-8 GTK_IM_MODULE=gtk-im-context-simple NO_AT_BRIDGE=1
exec "$top/tests/support/xvfb-run.sh" "$build/bench/bench_undo_typing" "${2:-3}"
