// SPDX-License-Identifier: GPL-2.0-or-later
// Moving documents between the disk and the buffer.
#pragma once

#include "app/state.h"

// 0 when loaded, -1 when the file exists but cannot be read (the error has been shown).
gint file_open_real(GtkWidget *view, DocumentInfo *fi);
// Reads the file again into the buffer, as one step that Undo takes back, leaving it not
// modified; the set is detected again unless it was forced. 0, or -1 after showing why not.
gint file_reload_real(GtkWidget *view, DocumentInfo *fi);
// 0 when written, -1 otherwise (the error has been shown).
gint file_save_real(GtkWidget *view, DocumentInfo *fi);
// Makes Return insert the line break that fi's document holds in the buffer: its own style
// while its mixed line endings are kept, else LF.
void file_apply_line_break(const DocumentInfo *fi);
