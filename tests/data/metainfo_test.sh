#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The AppStream metainfo validates without errors or warnings (pedantic notes are allowed).
#   metainfo_test.sh METAINFO_FILE
set -uo pipefail
out=$(appstreamcli validate --no-net --no-color --explain "$1" 2>&1)
rc=$?
echo "$out"
if [ $rc != 0 ] || grep -q '^[EW]:' <<<"$out"; then
  echo "$1: not valid without warnings" >&2
  exit 1
fi
