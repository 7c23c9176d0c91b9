// SPDX-License-Identifier: GPL-2.0-or-later
// The search state, Find Next and Find Previous, and the marking of every occurrence.
#include "search/search.h"

#include "base/dialog.h"
#include "base/i18n.h"
#include "search/line_search.h"
#include "view/cursor.h"
#include "view/hlight.h"

namespace {

SearchState state;
void (*pending_end_check)() = nullptr;

gboolean find_forward(const GtkTextIter *from, GtkTextIter *ms, GtkTextIter *me) {
    return line_search_forward(from, state.search_string.get(), search_flags(), ms, me);
}

gboolean find_backward(const GtkTextIter *from, GtkTextIter *ms, GtkTextIter *me) {
    return line_search_backward(from, state.search_string.get(), search_flags(), ms, me);
}

gboolean search_forward(GtkTextBuffer *buffer, const GtkTextIter *from, GtkTextIter *ms,
                        GtkTextIter *me) {
    if (find_forward(from, ms, me))
        return TRUE;
    GtkTextIter start;
    gtk_text_buffer_get_start_iter(buffer, &start);
    return find_forward(&start, ms, me);
}

// An occurrence that ends at the cursor is the one just found: step back past it.
gboolean search_backward(GtkTextBuffer *buffer, const GtkTextIter *from, GtkTextIter *ms,
                         GtkTextIter *me) {
    gboolean found = find_backward(from, ms, me);
    if (found && gtk_text_iter_equal(me, from)) {
        GtkTextIter before = *ms;
        found = find_backward(&before, ms, me);
    }
    if (found)
        return TRUE;
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(buffer, &end);
    return find_backward(&end, ms, me);
}

// The warning's selectable text takes the primary selection, and the buffer then drops its
// own: put the selection back as it was.
void warn_not_found(GtkWidget *view, GtkTextBuffer *buffer) {
    GtkTextIter bound, cursor = cursor_iter(buffer);
    gtk_text_buffer_get_iter_at_mark(buffer, &bound, gtk_text_buffer_get_selection_bound(buffer));
    const gint bound_offset = gtk_text_iter_get_offset(&bound);
    const gint cursor_offset = gtk_text_iter_get_offset(&cursor);
    run_dialog_message(view, GTK_MESSAGE_WARNING, "%s", _("Search string not found"));
    gtk_text_buffer_get_iter_at_offset(buffer, &bound, bound_offset);
    gtk_text_buffer_get_iter_at_offset(buffer, &cursor, cursor_offset);
    gtk_text_buffer_select_range(buffer, &cursor, &bound);
}

gboolean wants_highlight(SearchMode mode) {
    if (mode == SEARCH_FIND)
        return TRUE;
    return mode != SEARCH_REPLACE && !hlight_check_searched();
}

} // namespace

SearchState &search_state() {
    return state;
}

GtkSourceSearchFlags search_flags() {
    if (state.match_case)
        return GTK_SOURCE_SEARCH_VISIBLE_ONLY;
    return GtkSourceSearchFlags(GTK_SOURCE_SEARCH_CASE_INSENSITIVE | GTK_SOURCE_SEARCH_TEXT_ONLY);
}

void search_set_pending_end_check(void (*check)()) {
    pending_end_check = check;
}

void search_check_pending_end() {
    if (pending_end_check)
        pending_end_check();
}

gint highlight_all_matches(GtkTextBuffer *buffer, const gchar *string) {
    g_return_val_if_fail(GTK_IS_TEXT_BUFFER(buffer), 0);
    if (!string)
        return 0;
    hlight_remove_all(buffer);
    GtkTextIter iter, ms, me;
    gtk_text_buffer_get_start_iter(buffer, &iter);
    gint found = 0;
    const GtkSourceSearchFlags flags = search_flags();
    while (line_search_forward(&iter, string, flags, &ms, &me)) {
        gtk_text_buffer_apply_tag_by_name(buffer, "searched", &ms, &me);
        iter = me;
        found = 1;
        search_check_pending_end();
    }
    if (!hlight_check_searched())
        hlight_toggle_searched(buffer);
    return found;
}

gint document_search_real(GtkWidget *view, SearchMode mode) {
    g_return_val_if_fail(GTK_IS_TEXT_VIEW(view), 0);
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    if (!state.search_string)
        return 0;
    if (wants_highlight(mode))
        highlight_all_matches(buffer, state.search_string.get());
    gtk_text_mark_set_visible(gtk_text_buffer_get_selection_bound(buffer), FALSE);

    const GtkTextIter cursor = cursor_iter(buffer);
    GtkTextIter ms, me;
    gboolean found = mode == SEARCH_PREVIOUS ? search_backward(buffer, &cursor, &ms, &me)
                                             : search_forward(buffer, &cursor, &ms, &me);
    if (!found) {
        if (mode == SEARCH_FIND)
            warn_not_found(view, buffer);
        return 0;
    }
    gtk_text_buffer_place_cursor(buffer, &ms);
    gtk_text_buffer_move_mark_by_name(buffer, "insert", &me);
    scroll_to_cursor(view, 0.05);
    return 1;
}

void cb_toggle_match_case(GtkToggleButton *button, gpointer) {
    state.match_case = gtk_toggle_button_get_active(button) ? 1 : 0;
}

void cb_toggle_replace_all(GtkToggleButton *button, gpointer) {
    state.replace_all = gtk_toggle_button_get_active(button) ? 1 : 0;
}
