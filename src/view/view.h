// The editing widget: a text view with this editor's key bindings and buffer handlers.
#pragma once

#include <gtk/gtk.h>

// Creates the view with its buffer and connects its handlers; called once.
GtkWidget *create_text_view();

// Rerun, block or unblock the buffer's modified-changed handler (title, Save item, undo step).
void force_call_cb_modified_changed(GtkWidget *view);
void force_block_cb_modified_changed(GtkWidget *view);
void force_unblock_cb_modified_changed(GtkWidget *view);
