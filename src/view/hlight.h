// SPDX-License-Identifier: GPL-2.0-or-later
// Marks of search matches and replacements, removed at the next change of the buffer.
#pragma once

#include <gtk/gtk.h>

// Creates the tags "searched" and "replaced" and the handlers on the view and its buffer.
void hlight_init(GtkWidget *view);
// 1 while the marks are armed: the next change of the buffer removes them all.
gint hlight_check_searched();
// Removes every mark (every tag) from the whole buffer.
void hlight_remove_all(GtkTextBuffer *buffer);
// Arms or disarms the removal (adds or removes no tag); returns the new state.
gint hlight_toggle_searched(GtkTextBuffer *buffer);
