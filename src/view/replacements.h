// SPDX-License-Identifier: GPL-2.0-or-later
// Putting one text in place of many occurrences, a stretch of them at a time, and the compact
// record of it from which either text is rebuilt: where each occurrence was, its old text
// (each distinct text once) and the replacement once.
#pragma once

#include <gtk/gtk.h>
#include <string>
#include <string_view>
#include <vector>

// An occurrence, in character offsets of the text before the replacing; with joins, it is
// changed in one change with the occurrence before it and the text between them.
struct ReplacementSpot {
    gint start, end;
    bool joins;
};

struct Replacements {
    std::string record;
    gint first;    // where the first occurrence starts
    gint last_end; // where the last replacement ends, in the changed text
};

// Puts replacement in place of each spot (in order, apart), one change of the buffer for each
// stretch of joined spots, calling between after each stretch.
Replacements replacements_apply(GtkTextBuffer *buffer, const std::vector<ReplacementSpot> &spots,
                                std::string_view replacement, void (*between)());
// Gives back the text as it was before the replacing, stretch by stretch.
void replacements_undo(GtkTextBuffer *buffer, std::string_view record);
// Replaces again, in the text as it was before.
void replacements_redo(GtkTextBuffer *buffer, std::string_view record);
