#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Saving an edited 100 MB document with Ctrl+S, vellit beside the bare GTK+ 2 program, under a
# private Xvfb with a window manager: key to the saved title, key to the bytes on disk, memory
# added. utf8-100m has LF line endings; crlf-100m has CR LF, which vellit edits as LF and
# writes back, where the bare program keeps the bytes as they are: the same file either way.
# Pin it to cores of its own when the machine is shared: taskset -c 3-5 bench/run-save.sh
#   bench/run-save.sh [BUILD_DIR] [RUNS] [VELLIT] [FILE...]
# FILE: utf8-100m (by default), crlf-100m.
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build}
runs=${2:-5}
vellit=${3:-$build/vellit}
shift $(($# < 3 ? $# : 3))
files=${*:-utf8-100m}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import sys
line = "The quick brown fox jumps over the lazy dog; Größe, naïve café, 日本語 and more!\n"
for name, text in (("utf8-100m", line), ("crlf-100m", line.replace("\n", "\r\n"))):
    data = text.encode("utf-8")
    with open(f"{sys.argv[1]}/{name}.txt", "wb") as f:
        f.write(data * ((100 << 20) // len(data)))
PY
export LC_ALL=C.UTF-8 NO_AT_BRIDGE=1 GTK_IM_MODULE=gtk-im-context-simple
for name in $files; do
  "$src/tests/support/xvfb-run.sh" --wm "$build/bench/bench_save_keys" "$vellit" \
    "$build/bench/bench_bare_window" "$work/$name.txt" "$runs"
done
