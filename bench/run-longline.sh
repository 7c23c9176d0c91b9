#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The long-line benchmark: a 5 MB line without spaces (base64), and one of 300,000 characters,
# opened, typed into at the start and moved to the end with Ctrl+End, vellit beside a bare view
# wrapping by character, under a private Xvfb with a window manager.
#   bench/run-longline.sh [BUILD_DIR] [RUNS] [VELLIT]
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build}
runs=${2:-3}
vellit=${3:-$build/vellit}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import base64, random, sys
random.seed(7)
for name, size in (("line-5mb.txt", 5 << 20), ("line-300k.txt", 300000)):
    data = base64.b64encode(random.randbytes(size * 3 // 4 + 3))[:size]
    with open(f"{sys.argv[1]}/{name}", "wb") as f:
        f.write(data + b"\n")
PY
export LC_ALL=C.UTF-8 NO_AT_BRIDGE=1
for file in ${VELLIT_LONGLINE_FILES:-line-300k.txt line-5mb.txt}; do
  "$src/tests/support/xvfb-run.sh" --wm "$build/bench/bench_longline_keys" "$vellit" \
    "$build/bench/bench_bare_window" "$work/$file" "$runs"
done
uptime
