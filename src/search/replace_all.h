// SPDX-License-Identifier: GPL-2.0-or-later
// Replace All in one pass: every occurrence is found first in the unchanged text, then each
// stretch of occurrences is put in anew as one change, all of them one step of Undo.
#pragma once

#include <gtk/gtk.h>

// Replaces every occurrence of the search string from the buffer start on without asking, as
// one undo step in the making (the caller ends the chain), marks each replacement "replaced"
// and returns how many were replaced. The cursor goes back to its place in the changed text
// (text put in right there lies before it). With view, the line at its top stays there.
gint replace_all_occurrences(GtkTextBuffer *buffer, GtkWidget *view = nullptr);
