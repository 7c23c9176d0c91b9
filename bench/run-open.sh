#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Opening a file named on the command line, vellit beside the bare GTK+ 2 program under a
# private Xvfb: the first screen shown, CPU busy until, CPU time and peak memory for 20 MB and
# 100 MB of UTF-8, 100 MB of KOI8-R and 20 MB of CP932 with characters in both of their forms
# (detected by vellit, named to the bare program) and 5 MB on one line (which vellit wraps by
# character without a blinking cursor, as the bare view is told to).
# Pin it to cores of its own when the machine is shared: taskset -c 12-14 bench/run-open.sh
#   [VELLIT=PROGRAM] bench/run-open.sh [BUILD_DIR] [ROUNDS] [FILE...]
# FILE: utf8-20m, utf8-100m, koi8r, cp932, oneline (all by default).
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build}
vellit=${VELLIT:-$build/vellit} # another build of the editor, to compare
rounds=${2:-5}
shift $(($# < 2 ? $# : 2))
files=${*:-utf8-20m utf8-100m koi8r cp932 oneline}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import sys
d = sys.argv[1]
line = "The quick brown fox jumps over the lazy dog; Größe, naïve café, 日本語 and more!\n"
ru = "Съешь же ещё этих мягких французских булок, да выпей же чаю, говорит он вновь.\n"
def fill(name, text, enc, size):
    data = text.encode(enc)
    with open(f"{d}/{name}", "wb") as f:
        f.write(data * (size // len(data)))
fill("utf8-20m.txt", line, "utf-8", 20 << 20)
fill("utf8-100m.txt", line, "utf-8", 100 << 20)
fill("koi8r.txt", ru, "koi8-r", 100 << 20)
# NEC's Roman numeral one, then IBM's, which CP932 reads as the same character.
ja = "日本語の文章です。漢字と仮名が混じっています。".encode("cp932") + b"\x87\x54\xfa\x4a\n"
with open(f"{d}/cp932.txt", "wb") as f:
    f.write(ja * ((20 << 20) // len(ja)))
with open(f"{d}/oneline.txt", "wb") as f:
    f.write(b"word " * ((5 << 20) // 5))
PY
export LC_ALL=C.UTF-8 NO_AT_BRIDGE=1
font="Monospace 12" # vellit's own without a settings file
for name in $files; do
  bare_args=(--font="$font")
  case $name in
  # A Russian locale for detection (the toolkit warns when the C library lacks it); its set is
  # given through CHARSET, so no locale is needed.
  koi8r) bare_args+=(--charset=KOI8-R) locale=(LC_ALL=ru_RU.UTF-8 CHARSET=UTF-8) ;;
  cp932) bare_args+=(--charset=CP932) locale=(LC_ALL=ja_JP.UTF-8 CHARSET=UTF-8) ;;
  oneline) bare_args+=(--wrap=char --no-blink) locale=() ;;
  *) locale=() ;;
  esac
  file=$work/$name.txt
  "$src/tests/support/xvfb-run.sh" env "${locale[@]}" "$build/bench/bench_startup_driver" \
    --rounds="$rounds" \
    --shown --title="$name.txt" --label="open $name.txt ($(($(stat -c %s "$file") >> 20)) MB)" \
    "$vellit" "$file" -- "$build/bench/bench_bare_window" "${bare_args[@]}" "$file"
done
