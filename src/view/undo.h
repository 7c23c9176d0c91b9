// SPDX-License-Identifier: GPL-2.0-or-later
// Undo and redo of the user's changes to the buffer, with typed runs grouped into steps.
#pragma once

#include "view/replacements.h"

#include <gtk/gtk.h>
#include <string_view>
#include <vector>

void undo_init(GtkWidget *view, GtkWidget *undo_item, GtkWidget *redo_item);
void undo_clear_all(GtkTextBuffer *buffer);
void undo_reset_modified_step(GtkTextBuffer *buffer);
// No step of the history matches the file any more (a text recovered from elsewhere).
void undo_forget_saved_step();
void undo_set_sequency(gboolean seq);
// Closes the typed run, so that a change the program makes next is a step of its own.
void undo_end_typing();
void undo_set_sequency_reserve();
void undo_undo(GtkTextBuffer *buffer);
void undo_redo(GtkTextBuffer *buffer);
gint undo_undo_real(GtkTextBuffer *buffer);
gint undo_redo_real(GtkTextBuffer *buffer);
// Puts replacement in place of each spot as one user action (see replacements_apply), which
// the history keeps as one record of where the occurrences were and their old texts.
void undo_replace_spots(GtkTextBuffer *buffer, const std::vector<ReplacementSpot> &spots,
                        std::string_view replacement, void (*between)());

// Disconnects the recorder from the buffer, or connects it again (for measurements); the
// history itself is kept.
void undo_set_recorder_attached(gboolean attached);
// Bytes the history holds on the heap: records, their texts and the open run.
gsize undo_get_history_bytes();
