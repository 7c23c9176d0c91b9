// SPDX-License-Identifier: GPL-2.0-or-later
// Automatic indentation, block indent and unindent, and the tab width with its toggle.
#pragma once

#include "base/document_info.h"

#include <gtk/gtk.h>

void indent_set_state(gint state);
gint indent_get_state();
// Return with automatic indentation on.
void indent_real(GtkWidget *view);
// What Return inserts, with or without automatic indentation: "\n" (the start-up value), or
// "\r\n" or "\r" while a document with its own mixed line breaks is shown.
void indent_set_line_break(const gchar *line_break);
// Makes Return insert the line break that fi's document holds in the buffer: its own style
// while its mixed line endings are kept, else LF.
void indent_set_document_line_break(const DocumentInfo *fi);
const gchar *indent_get_line_break();
// Return without automatic indentation when the line break is not the view's own "\n".
void indent_insert_line_break(GtkWidget *view);
gint get_current_tab_width();
void indent_set_default_tab_width(gint width);
void indent_refresh_tab_width(GtkWidget *view);
void indent_toggle_tab_width(GtkWidget *view);
void indent_multi_line_indent(GtkTextBuffer *buffer);
void indent_multi_line_unindent(GtkTextBuffer *buffer);
// The white space that begins a line, cut at limit when given; null when there is none.
gchar *compute_indentation(GtkTextBuffer *buffer, GtkTextIter *limit, gint line);
