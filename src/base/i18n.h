// SPDX-License-Identifier: GPL-2.0-or-later
// Translation macros of the text domain "vellit".
#pragma once

#include <glib/gi18n-lib.h>
