// SPDX-License-Identifier: GPL-2.0-or-later
// The editing widget: a text view with this editor's key bindings and buffer handlers.
#pragma once

#include <gtk/gtk.h>

// What the window shows of the document (its title, the Save item) once the buffer's modified
// flag has changed, or the document has.
using ViewModifiedHandler = void (*)(GtkTextBuffer *buffer, gboolean modified);

// Creates the view with its buffer and connects its handlers; called once. on_modified runs
// from the buffer's modified-changed handler.
GtkWidget *create_text_view(ViewModifiedHandler on_modified);

// Rerun, block or unblock the buffer's modified-changed handler (title, Save item, undo step).
void force_call_cb_modified_changed(GtkWidget *view);
void force_block_cb_modified_changed(GtkWidget *view);
void force_unblock_cb_modified_changed(GtkWidget *view);

// Blocks the buffer's modified-changed handler for the life of the guard, so that the
// program's own loading and clearing of the buffer leaves the title and Save alone.
class ModifiedChangedBlock {
  public:
    explicit ModifiedChangedBlock(GtkWidget *view) : view_(view) {
        force_block_cb_modified_changed(view_);
    }
    ~ModifiedChangedBlock() { force_unblock_cb_modified_changed(view_); }
    ModifiedChangedBlock(const ModifiedChangedBlock &) = delete;
    ModifiedChangedBlock &operator=(const ModifiedChangedBlock &) = delete;

  private:
    GtkWidget *view_;
};
