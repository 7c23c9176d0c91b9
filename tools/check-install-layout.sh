#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Checks that an installed tree holds every file vellit installs.
#   tools/check-install-layout.sh PREFIX
# PREFIX is the staged prefix (cmake --install BUILD --prefix PREFIX) or the usr/ folder of an
# unpacked package. Prints what is missing and fails when anything is.
set -euo pipefail
[ $# = 1 ] || { echo "usage: $0 PREFIX" >&2; exit 2; }
prefix=$1
top=$(cd "$(dirname "$0")/.." && pwd)

languages() {
  if [ -f "$top/po/LINGUAS" ]; then
    sed 's/#.*//' "$top/po/LINGUAS" | tr -s ' \t' '\n' | sed '/^$/d'
  else
    for po in "$top"/po/*.po; do [ -e "$po" ] && basename "$po" .po; done
  fi
  return 0
}

expected=(bin/vellit share/applications/vellit.desktop
  share/metainfo/io.github.vellit.Vellit.metainfo.xml
  share/icons/hicolor/scalable/apps/vellit.svg)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/vellit.png")
done
while read -r lang; do
  expected+=("share/locale/$lang/LC_MESSAGES/vellit.mo")
done < <(languages)

missing=0
for f in "${expected[@]}"; do
  [ -f "$prefix/$f" ] || { echo "missing: $f" >&2; missing=1; }
done
# A package compresses the manual page and the documentation.
for f in share/man/man1/vellit.1 share/doc/vellit/README.md; do
  if [ ! -f "$prefix/$f" ] && [ ! -f "$prefix/$f.gz" ]; then
    echo "missing: $f" >&2
    missing=1
  fi
done
[ -x "$prefix/bin/vellit" ] || { echo "not executable: bin/vellit" >&2; missing=1; }
exit $missing
