#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The first key after a large file's first screen, vellit beside the bare GTK+ 2 program under a
# private Xvfb: a key sent 100 ms after the first screen is shown, until its glyph is on the
# screen, for 20 MB, 100 MB and 1 GB of UTF-8 named on the command line. The bare program shows
# nothing until it has read and set the whole text, so its key finds the text in already.
# Pin it to cores of its own when the machine is shared: taskset -c 12-14 bench/run-keys.sh
#   [VELLIT=PROGRAM] bench/run-keys.sh [BUILD_DIR] [ROUNDS] [SIZE...]
# SIZE: 20m, 100m, 1g (all by default).
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build}
vellit=${VELLIT:-$build/vellit} # another build of the editor, to compare
rounds=${2:-3}
shift $(($# < 2 ? $# : 2))
sizes=${*:-20m 100m 1g}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8 NO_AT_BRIDGE=1
for size in $sizes; do
  case $size in
  20m) bytes=$((20 << 20)) ;;
  100m) bytes=$((100 << 20)) ;;
  1g) bytes=$((1 << 30)) ;;
  *) echo "unknown size $size" >&2 && exit 2 ;;
  esac
  file=$work/utf8-$size.txt
  python3 - "$file" "$bytes" <<'PY'
import sys
line = "The quick brown fox jumps over the lazy dog; Größe, naïve café, 日本語 and more!\n".encode()
with open(sys.argv[1], "wb") as f:
    block = line * (1 << 20 >> 6)
    left = int(sys.argv[2])
    while left > 0:
        f.write(block)
        left -= len(block)
PY
  "$src/tests/support/xvfb-run.sh" "$build/bench/bench_startup_driver" --rounds="$rounds" \
    --shown --key-after=100 --title="utf8-$size.txt" --label="first key, $size of UTF-8" \
    "$vellit" "$file" -- "$build/bench/bench_bare_window" --font="Monospace 12" "$file"
  rm -f "$file"
done
