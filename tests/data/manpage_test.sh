#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The manual page has no mandoc message above STYLE, no formatter warning, no input line of
# 80 bytes or more, and names every command-line option and the variables the program reads.
#   manpage_test.sh MAN_PAGE VELLIT_BINARY
set -uo pipefail
page=$1
binary=$2
status=0
if ! out=$(mandoc -T lint -W warning "$page" 2>&1) || [ -n "$out" ]; then
  echo "$out" >&2
  echo "$page: mandoc reports more than style" >&2
  status=1
fi
# What the package's lint sees: the formatter's warnings at 80 columns.
out=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
if [ -n "$out" ]; then
  echo "$out" >&2
  echo "$page: the formatter warns" >&2
  status=1
fi
# Every long option of --help-all, written as the page writes it (\- for each dash).
options=$(env -u DISPLAY "$binary" --help-all | grep -o '^ *\(-[a-zA-Z], \)\{0,1\}--[a-z-]*' |
  grep -o -- '--[a-z-]*' | sort -u)
[ -n "$options" ] || { echo "$binary --help-all lists no options" >&2; exit 1; }
for option in $options; do
  escaped=${option//-/\\-}
  grep -qF -- "$escaped" "$page" || { echo "$page: option $option missing" >&2; status=1; }
done
for section in OPTIONS FILES ENVIRONMENT 'KEYBOARD SHORTCUTS' 'SEE ALSO'; do
  grep -q "^\.SH \"\{0,1\}$section" "$page" || { echo "$page: no $section" >&2; status=1; }
done
long=$(LC_ALL=C awk 'length($0) >= 80 { print FILENAME ":" FNR }' "$page")
if [ -n "$long" ]; then
  echo "$long" >&2
  echo "$page: input lines of 80 bytes or more" >&2
  status=1
fi
for variable in LC_ALL LANG LANGUAGE XDG_CONFIG_HOME XDG_STATE_HOME XDG_DATA_HOME HOME DISPLAY \
  PATH VELLIT_RECOVER_DRAFT; do
  grep -q "^\.B $variable\$" "$page" || { echo "$page: $variable not described" >&2; status=1; }
done
exit $status
