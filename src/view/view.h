// The editing widget: a text view with this editor's key bindings and buffer handlers.
#pragma once

#include <gtk/gtk.h>

// Creates the view with its buffer and connects its handlers; called once.
GtkWidget *create_text_view();

// The keyval of the key press being handled (plus 0x10000 with Control), 0 for none.
guint get_current_keyval();
void clear_current_keyval();

// Brings the buffer's cursor into the main view with a margin (fraction of the visible area).
void scroll_to_cursor(GtkTextBuffer *buffer, gdouble margin);

// Rerun, block or unblock the buffer's modified-changed handler (title, Save item, undo step).
void force_call_cb_modified_changed(GtkWidget *view);
void force_block_cb_modified_changed(GtkWidget *view);
void force_unblock_cb_modified_changed(GtkWidget *view);
