// SPDX-License-Identifier: GPL-2.0-or-later
// The desktop's list of recently used files, which the file chooser shows too.
#pragma once

#include <glib.h>

// Adds the file at path (file-system encoding); nothing happens for a name that is no URI.
void recent_add_file(const gchar *path);
