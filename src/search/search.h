// SPDX-License-Identifier: GPL-2.0-or-later
// Searching the document, the find and replace dialogs, and jumping to a line.
#pragma once

#include "base/gptr.h"
#include "search/source_search.h"

#include <gtk/gtk.h>
#include <vector>

// What the find and replace dialogs last accepted, for the whole process.
struct SearchState {
    GCharPtr search_string;  // none until a dialog is accepted
    GCharPtr replace_string; // none until a Replace dialog is accepted
    gint match_case = 0;     // 1: exact comparison
    gint replace_all = 0;    // 1: replace without asking
};
// The one search state, shared by the search and the dialogs.
SearchState &search_state();

// The flags for the iterator searches, from match_case.
GtkSourceSearchFlags search_flags();

// Search modes of document_search_real.
enum SearchMode : gint {
    SEARCH_FIND = 0,      // after the Find dialog: marks all, warns when none
    SEARCH_NEXT = 1,      // Find Next
    SEARCH_PREVIOUS = -1, // Find Previous
    SEARCH_REPLACE = 2,   // one step of the asking replace
};

// Selects the next (or previous) occurrence of the search string, wrapping around the
// document once; 1 when one was found.
gint document_search_real(GtkWidget *view, SearchMode mode);
// An occurrence: character offsets of its bounds and the lines they lie on.
struct SearchMatch {
    gint start, end;
    gint start_line, end_line;
};
// Every occurrence of string with the current flags, from the buffer start on, each searched
// from the end of the one before: none overlap.
std::vector<SearchMatch> search_all_matches(GtkTextBuffer *buffer, const gchar *string);

// Marks every occurrence "searched" (dropping all other marks) and arms their removal;
// 1 when at least one was marked.
gint highlight_all_matches(GtkTextBuffer *buffer, const gchar *string);

// The loops over every occurrence (marking, Replace All) call check between steps, so that a
// signal that ends the process is acted on at once instead of after the loop; set once.
void search_set_pending_end_check(void (*check)());
void search_check_pending_end();

// "toggled" handlers of the dialogs' check buttons.
void cb_toggle_match_case(GtkToggleButton *button, gpointer data);
void cb_toggle_replace_all(GtkToggleButton *button, gpointer data);
