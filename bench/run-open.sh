#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The file-open benchmark: makes the three test files and runs bench_open_bench on each under
# a private Xvfb. Usage: bench/run-open.sh [BUILD_DIR] [RUNS]
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build}
runs=${2:-5}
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
fill("utf8.txt", line, "utf-8", 100 << 20)
fill("koi8r.txt", ru, "koi8-r", 100 << 20)
with open(f"{d}/oneline.txt", "wb") as f:
    f.write(b"word " * ((5 << 20) // 5))
PY
# A Russian locale for detection; its set is given through CHARSET, so no locale is needed.
export LC_ALL=ru_RU.UTF-8 CHARSET=UTF-8 NO_AT_BRIDGE=1
export XDG_CONFIG_HOME=$work/config
# Each pair is a file and the character set to give with it (none: detected).
for pair in "utf8.txt:" "koi8r.txt:KOI8-R" "oneline.txt:"; do
  file=${pair%%:*} set=${pair#*:}
  "$src/tests/support/xvfb-run.sh" "$build/bench/bench_open_bench" "$build/vellit" \
    "$build/bench/bench_bare_open" "$work/$file" "$set" "$runs"
done
