// SPDX-License-Identifier: GPL-2.0-or-later
// The buffer's cursor: the iterator at it, and scrolling it into view.
#pragma once

#include <gtk/gtk.h>

GtkTextIter cursor_iter(GtkTextBuffer *buffer);
// Brings the cursor of the view's buffer into the view with a margin (fraction of the visible
// area).
void scroll_to_cursor(GtkWidget *view, gdouble margin);
