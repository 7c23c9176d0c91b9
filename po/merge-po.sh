#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# merge-po.sh PO_DIR: brings every catalogue named in PO_DIR/LINGUAS up to the template.
set -eu
dir=$1
# LINGUAS names the languages apart by white space, on one line or several.
languages=$(sed 's/#.*//' "$dir/LINGUAS")
for lang in $languages; do
  msgmerge --quiet --update --backup=none --no-fuzzy-matching --add-location=file \
    "$dir/$lang.po" "$dir/vellit.pot"
done
