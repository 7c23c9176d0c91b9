#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Kills the editor at random moments while typing, 200 times by default, under a private Xvfb
# with a window manager, and prints what the drafts kept.
#   bench/run-draft-kills.sh [BUILD_DIR] [KILLS] [SEED]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
export LC_ALL=C.UTF-8 GTK_IM_MODULE=gtk-im-context-simple NO_AT_BRIDGE=1
export VELLIT_BINARY=$build/vellit
exec "$top/tests/support/xvfb-run.sh" --wm "$build/bench/bench_draft_kills" "${2:-200}" "${3:-1}"
