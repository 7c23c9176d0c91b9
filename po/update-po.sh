#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# update-po.sh PO_DIR FRESH_POT: puts the template FRESH_POT into PO_DIR and merges it into
# every catalogue. A template that differs in its creation date alone is not copied, so that
# nothing changes when no text did.
set -eu
dir=$1 fresh=$2
if ! diff -I '^"POT-Creation-Date:' "$dir/vellit.pot" "$fresh" >/dev/null 2>&1; then
  cp "$fresh" "$dir/vellit.pot"
fi
"$dir/merge-po.sh" "$dir"
