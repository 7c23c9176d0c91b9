#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs a command under a private Xvfb (and, with --wm, the openbox window manager).
# Xvfb picks a free display itself (-displayfd), so many of these can run at once.
set -u
wm=0
if [ "${1:-}" = "--wm" ]; then wm=1; shift; fi

wm_pid='' xvfb_pid=''
dir=$(mktemp -d)
trap 'kill $wm_pid $xvfb_pid 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"' EXIT
mkfifo "$dir/fd"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$dir/fd" >"$dir/xvfb.log" 2>&1 &
xvfb_pid=$!
if ! read -r -t 20 display <"$dir/fd"; then
  echo "xvfb-run.sh: Xvfb did not start" >&2
  cat "$dir/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$display"
unset WAYLAND_DISPLAY
export XDG_CONFIG_HOME="$dir/config"
# The list of recently used files lives there.
export XDG_DATA_HOME="$dir/data"
# Drafts, kept copies and the remembered character sets too, unless the caller gave a folder:
# a run ended by a kill leaves its draft there, which the next start would offer.
export XDG_STATE_HOME="${XDG_STATE_HOME:-$dir/state}"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME"
if [ "$wm" = 1 ]; then
  # Openbox runs its --startup command once it manages windows; a window mapped earlier,
  # while it is still starting, can be left unmanaged and never shown.
  openbox --sm-disable --startup "touch $dir/wm-ready" >"$dir/wm.log" 2>&1 &
  wm_pid=$!
  export VELLIT_TEST_WM_PID=$wm_pid
  for _ in $(seq 600); do
    [ -e "$dir/wm-ready" ] && break
    sleep 0.05
  done
  if [ ! -e "$dir/wm-ready" ]; then
    echo "xvfb-run.sh: openbox did not start" >&2
    cat "$dir/wm.log" >&2
    exit 1
  fi
fi
"$@"
rc=$?
exit $rc
