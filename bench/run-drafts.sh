#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The drafts' benchmarks, under a private Xvfb with a private state folder:
#   cost   main-loop stalls at 1, 20 and 100 MB, and typing with drafts on and off;
#   delay  how long a keystroke waits for its draft at 1, 20 and 100 MB, just after the open
#          and after a paste.
#   bench/run-drafts.sh cost|delay [BUILD_DIR] [ROUNDS]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
case ${1:-} in
cost | delay) which=$1 ;;
*)
  sed -n '3,7p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
  ;;
esac
build=${2:-$top/build}
export LC_ALL=C.UTF-8 GTK_IM_MODULE=gtk-im-context-simple NO_AT_BRIDGE=1
state=$(mktemp -d)
trap 'rm -rf "$state"' EXIT
export XDG_STATE_HOME=$state
"$top/tests/support/xvfb-run.sh" "$build/bench/bench_draft_$which" "${3:-3}"
