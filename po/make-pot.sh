#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# make-pot.sh SOURCE_DIR OUTPUT VERSION: extracts the translatable texts of the files that
# po/POTFILES.in lists into the template OUTPUT.
set -eu
src=$1 out=$2 version=$3
# Locations name the file only: line numbers would date the template at every edit.
xgettext --directory="$src" --files-from="$src/po/POTFILES.in" --from-code=UTF-8 \
  --keyword=_ --keyword=N_ --add-comments=TRANSLATORS: --add-location=file \
  --package-name=vellit --package-version="$version" \
  --copyright-holder="The Vellit developers" --msgid-bugs-address= \
  -o "$out.tmp" 2>"$out.log" || {
  cat "$out.log" >&2
  exit 1
}
sed -e '1s/.*/# Translatable texts of vellit, a plain-text editor./' \
  -e '2s/.*/# Copyright (C) The Vellit developers/' \
  "$out.tmp" >"$out"
rm -f "$out.tmp" "$out.log"
