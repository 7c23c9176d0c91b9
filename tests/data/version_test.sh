#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The package and the metainfo release state the project's version.
#   version_test.sh PROJECT_VERSION
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
version=$1
status=0
changelog=$(sed -n '1s/^vellit (\([^)]*\)).*/\1/p' "$top/debian/changelog")
# A native package: the package version is the project's, a Debian revision may follow.
if [ "${changelog%-*}" != "$version" ]; then
  echo "debian/changelog is at $changelog, the project at $version" >&2
  status=1
fi
release=$(grep -o '<release version="[^"]*"' "$top/data/io.github.vellit.Vellit.metainfo.xml.in" |
  head -1 | cut -d'"' -f2)
if [ "$release" != "$version" ]; then
  echo "the metainfo's newest release is $release, the project at $version" >&2
  status=1
fi
exit $status
