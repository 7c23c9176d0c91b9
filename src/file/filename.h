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
// A command-line argument's local path (caller frees): a path, absolute or joined to the
// current folder, that leads where the system's reading of the name leads (a ".." after a link
// goes where the link points), or a URI as the desktop reads one; null for a URI of no local
// file (another host, another scheme, one that does not convert). A name whose colon is
// followed by no "//", such as "notes:v2.txt", is a name.
gchar *parse_file_uri(const gchar *arg);
// Whether two paths name one file: the same file where either exists, else the same name in
// the same folder.
gboolean filename_same_file(const gchar *a, const gchar *b);
