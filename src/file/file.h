// Moving documents between the disk and the buffer, and the names around them.
#pragma once

#include "app/state.h"

// 1 when the file may be written (a missing one created), else 0; nothing is created or
// opened to find out.
gint check_file_writable(const gchar *path);
// The display name in UTF-8 (caller frees); decorated with () for a missing or untitled file
// and <> for a read-only one.
gchar *get_file_basename(const gchar *path, gboolean decorate);
// A command-line argument or dropped URI as a path (caller frees), or null.
gchar *parse_file_uri(const gchar *uri);
// 0 when loaded, -1 when the file exists but cannot be read (the error has been shown).
gint file_open_real(GtkWidget *view, DocumentInfo *fi);
// Reads the file again into the buffer, as one step that Undo takes back, leaving it not
// modified; the set is detected again unless it was forced. 0, or -1 after showing why not.
gint file_reload_real(GtkWidget *view, DocumentInfo *fi);
// 0 when written, -1 otherwise (the error has been shown).
gint file_save_real(GtkWidget *view, DocumentInfo *fi);
