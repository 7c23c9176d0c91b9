// SPDX-License-Identifier: GPL-2.0-or-later
// Marks of search matches and replacements, removed at the next change of the buffer.
#pragma once

#include <gtk/gtk.h>
#include <vector>

// Character offsets of a stretch to mark.
struct HlightRange {
    gint start, end;
};

// Creates the tags "searched" and "replaced" and the handlers on the view and its buffer.
void hlight_init(GtkWidget *view);
// 1 while the marks are armed: the next change of the buffer removes them all.
gint hlight_check_searched();
// Removes every mark from the whole buffer.
void hlight_remove_all(GtkTextBuffer *buffer);
// Arms or disarms the removal (adds or removes no tag); returns the new state.
gint hlight_toggle_searched(GtkTextBuffer *buffer);
// Marks the ranges (in order, apart) with the tag: those the view shows at once, the others as
// they come into view, or all of them before the removal is disarmed. A change of the buffer
// forgets those not marked yet, as the armed removal would remove them.
void hlight_mark_ranges(GtkTextBuffer *buffer, const char *tag, std::vector<HlightRange> ranges);
