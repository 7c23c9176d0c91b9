#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Start-up of vellit beside the bare GTK+ 2 program, under a private Xvfb:
#   no file, in an empty home: until the window is mapped and titled;
#   a 10 kB file named, in a lived-in home (a list of 3,000 recently used files in the
#   desktop's format, a settings file): titled, first screen shown, CPU and memory.
# Pin it to cores of its own when the machine is shared: taskset -c 12-14 bench/run-startup.sh
#   [VELLIT=PROGRAM] bench/run-startup.sh [BUILD_DIR] [ROUNDS]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
vellit=${VELLIT:-$build/vellit} # another build of the editor, to compare
rounds=${2:-15}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export NO_AT_BRIDGE=1
mkdir -p "$work/empty" "$work/home"
python3 "$top/bench/make-home.py" "$work/home" 3000
# Each run starts from the same list: vellit adds its file to it.
recent=$work/home/.local/share/recently-used.xbel
cp "$recent" "$work/recent.xbel"

# Runs the driver with HOME and the folders beneath it (xvfb-run.sh sets its own).
in_home() {
  local home=$1
  shift
  "$top/tests/support/xvfb-run.sh" env HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    XDG_DATA_HOME="$home/.local/share" XDG_STATE_HOME="$home/.local/state" \
    XDG_CACHE_HOME="$home/.cache" "$build/bench/bench_startup_driver" --rounds="$rounds" "$@"
}

in_home "$work/empty" --label="start-up, no file" \
  "$vellit" -- "$build/bench/bench_bare_window" --font="Monospace 12"
in_home "$work/home" --label="start-up, 10 kB file, lived-in home" --title=letter.txt --shown \
  --before="cp '$work/recent.xbel' '$recent'" \
  "$vellit" "$work/home/Documents/letter.txt" -- \
  "$build/bench/bench_bare_window" --font="Monospace 10" \
  "$work/home/Documents/letter.txt"
