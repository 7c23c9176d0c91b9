#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The long random soak of the real window under a private Xvfb: many user actions with a
# seed from the clock (printed, with the actions per second). Give the sanitizer build's
# folder to run it under AddressSanitizer and UndefinedBehaviorSanitizer.
#   bench/run-soak.sh [BUILD_DIR] [ACTIONS] [SEED]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
export LC_ALL=C.UTF-8 GTK_IM_MODULE=gtk-im-context-simple NO_AT_BRIDGE=1 G_DEBUG=fatal-criticals
export LSAN_OPTIONS="suppressions=$top/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export VELLIT_SOAK_ACTIONS=${2:-300000} VELLIT_SOAK_SEED=${3:-clock}
exec "$top/tests/support/xvfb-run.sh" "$build/tests/widget_soak_test"
