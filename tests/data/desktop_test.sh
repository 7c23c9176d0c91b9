#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The desktop entry validates and offers what a menu and a file manager need.
#   desktop_test.sh DESKTOP_FILE
set -euo pipefail
file=$1
status=0
desktop-file-validate "$file" || status=1
fail() { echo "$file: $*" >&2; status=1; }
grep -q '^Keywords=.' "$file" || fail "no Keywords"
grep -q '^MimeType=\(.*;\)\{0,1\}text/plain;' "$file" || fail "no MimeType text/plain"
grep -q '^Exec=vellit %[fF]$' "$file" || fail "Exec takes no file argument"
grep -q '^Icon=vellit$' "$file" || fail "Icon is not vellit"
# A further window, empty, from the menu or the dock: its own process, as File -> New starts.
grep -q '^Actions=\(.*;\)\{0,1\}new-window;' "$file" || fail "no action new-window"
sed -n '/^\[Desktop Action new-window\]$/,/^\[/p' "$file" | grep -q '^Exec=vellit$' ||
  fail "the action new-window does not start vellit alone"
exit $status
