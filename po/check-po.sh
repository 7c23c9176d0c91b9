#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# check-po.sh PO_DIR FRESH_POT: fails when the committed template differs from FRESH_POT (the
# one the build extracted from the sources now), or a catalogue named in LINGUAS is behind
# the template, incomplete, has fuzzy entries, or gives two items of one menu the same
# mnemonic.
set -u
dir=$1 fresh=$2
status=0
fail() {
  echo "$*" >&2
  status=1
}

if ! diff -u -I '^"POT-Creation-Date:' "$dir/vellit.pot" "$fresh" >&2; then
  fail "po/vellit.pot is out of date: run 'cmake --build BUILD --target update-po' and" \
    "translate what it marks."
fi

# LINGUAS names the languages apart by white space, on one line or several.
languages=$(sed 's/#.*//' "$dir/LINGUAS")
for lang in $languages; do
  po=$dir/$lang.po
  if [ ! -f "$po" ]; then
    fail "$lang: LINGUAS names it, but po/$lang.po does not exist"
    continue
  fi
  stats=$(LC_ALL=C msgfmt --check --statistics -o /dev/null "$po" 2>&1) || fail "$lang: $stats"
  case $stats in
  *fuzzy* | *untranslated*) fail "$lang: $stats" ;;
  esac
  # Every message of the template is translated here, and nothing else is.
  LC_ALL=C msgcmp "$po" "$dir/vellit.pot" >&2 || fail "$lang: behind po/vellit.pot"
  LC_ALL=C msgcmp --use-untranslated "$dir/vellit.pot" "$po" >&2 ||
    fail "$lang: has messages that po/vellit.pot no longer has"
  perl "$dir/check-menus.pl" "$po" || fail "$lang: menu paths"
done
exit $status
