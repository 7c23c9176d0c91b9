// SPDX-License-Identifier: GPL-2.0-or-later
#include "view/cursor.h"

// Both functions go through the buffer's insert mark, which GTK keeps in place across edits; the
// returned iterator is only a snapshot, invalid once the text changes.
GtkTextIter cursor_iter(GtkTextBuffer *buffer) {
    GtkTextIter iter;
    gtk_text_buffer_get_iter_at_mark(buffer, &iter, gtk_text_buffer_get_insert(buffer));
    return iter;
}

void scroll_to_cursor(GtkWidget *view, gdouble margin) {
    g_return_if_fail(GTK_IS_TEXT_VIEW(view));
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    gtk_text_view_scroll_to_mark(GTK_TEXT_VIEW(view), gtk_text_buffer_get_insert(buffer), margin,
                                 FALSE, 0.0, 0.0);
}
