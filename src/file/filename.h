// SPDX-License-Identifier: GPL-2.0-or-later
// Names and probes of document paths, below everything that shows or moves a document.
#pragma once

#include <glib.h>

// 1 when the file may be written (a missing one created), else 0; nothing is created or
// opened to find out.
gint check_file_writable(const gchar *path);
// The display name in UTF-8 (caller frees); decorated with () for a missing or untitled file
// and <> for a read-only one.
gchar *get_file_basename(const gchar *path, gboolean decorate);
// A command-line argument or dropped URI as a path (caller frees), or null.
gchar *parse_file_uri(const gchar *uri);
