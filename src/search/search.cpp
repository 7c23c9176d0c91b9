// SPDX-License-Identifier: GPL-2.0-or-later
// The search state, Find Next and Find Previous, and the marking of every occurrence.
#include "search/search.h"

#include "base/dialog.h"
#include "base/i18n.h"
#include "search/line_search.h"
#include "view/cursor.h"
#include "view/hlight.h"

#include <cstring>

namespace {

// The accepted strings are owned here. A pointer taken with get() holds only until
// run_dialog_search accepts new text and resets it.
SearchState state;
// Null until search_set_pending_end_check is called. The loops go through
// search_check_pending_end, which tests for that.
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
    // The second try has no limit at the cursor, so it also finds an occurrence that spans the
    // cursor, or the selected one again when it is the only one left.
    GtkTextIter start;
    gtk_text_buffer_get_start_iter(buffer, &start);
    return find_forward(&start, ms, me);
}

// An occurrence that ends at the cursor is the one just found: step back past it.
gboolean search_backward(GtkTextBuffer *buffer, const GtkTextIter *from, GtkTextIter *ms,
                         GtkTextIter *me) {
    gboolean found = find_backward(from, ms, me);
    if (found && gtk_text_iter_equal(me, from)) {
        // The search writes through ms, so its start point has to be a copy. With the cursor at 13
        // behind an occurrence at 10 to 13, the second search accepts only one that ends at or
        // before 10.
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
    // Kept as offsets, since iterators do not survive a change of the buffer's text while the
    // dialog runs.
    GtkTextIter bound, cursor = cursor_iter(buffer);
    gtk_text_buffer_get_iter_at_mark(buffer, &bound, gtk_text_buffer_get_selection_bound(buffer));
    const gint bound_offset = gtk_text_iter_get_offset(&bound);
    const gint cursor_offset = gtk_text_iter_get_offset(&cursor);
    run_dialog_message(view, GTK_MESSAGE_WARNING, "%s", _("Search string not found"));
    gtk_text_buffer_get_iter_at_offset(buffer, &bound, bound_offset);
    gtk_text_buffer_get_iter_at_offset(buffer, &cursor, cursor_offset);
    // The cursor goes first and the bound second, so a selection made backwards keeps its
    // direction.
    gtk_text_buffer_select_range(buffer, &cursor, &bound);
}

// Every occurrence of a string without line breaks is looked for in pieces of whole lines,
// each taken from the buffer once, instead of by an iterator search per occurrence.
constexpr gint PIECE_CHARS = 1 << 20;

// Lines as the buffer counts them: LF, CR, CR LF and U+2029 each end one.
gint count_breaks(const gchar *p, const gchar *end) {
    gint n = 0;
    for (; p < end; p++) {
        // Stepping onto the LF makes the pair count once: "a\r\nb\n" gives 2.
        if (*p == '\r' && p + 1 < end && p[1] == '\n')
            p++;
        if (*p == '\n' || *p == '\r') {
            n++;
        } else if (end - p >= 3 && memcmp(p, "\xe2\x80\xa9", 3) == 0) {
            n++;
            // Two bytes here and one in the loop header pass the three bytes of U+2029.
            p += 2;
        }
    }
    return n;
}

void find_in_piece(const gchar *text, gsize len, const gchar *string, std::vector<TextMatch> *out) {
#ifndef HAVE_GTKSOURCEVIEW
    if (!state.match_case) {
        source_search_text_folded(text, len, string, out);
        return;
    }
#endif
    // The string must not be empty: with n at 0 the position would never advance.
    // search_all_matches sends only non-empty strings this way.
    const gsize n = strlen(string);
    for (gsize at = 0; at + n <= len;) {
        auto found = static_cast<const gchar *>(memmem(text + at, len - at, string, n));
        if (!found)
            break;
        out->push_back({gsize(found - text), gsize(found - text) + n});
        // Going on behind the occurrence keeps them from overlapping: "aa" in "aaa" is found once,
        // at 0 to 2.
        at = gsize(found - text) + n;
    }
}

// Offsets and lines of the occurrences found in a piece that begins at offset, on line.
void add_piece_matches(const gchar *text, const std::vector<TextMatch> &found, gint offset,
                       gint line, std::vector<SearchMatch> *matches) {
    const gchar *at = text;
    for (const TextMatch &m : found) {
        const gchar *start = text + m.start, *end = text + m.end;
        offset += gint(g_utf8_strlen(at, start - at));
        line += count_breaks(at, start);
        const gint chars = gint(g_utf8_strlen(start, end - start));
        matches->push_back({offset, offset + chars, line, line});
        offset += chars;
        at = end;
    }
}

std::vector<SearchMatch> scan_matches(GtkTextBuffer *buffer, const gchar *string) {
    std::vector<SearchMatch> matches;
    std::vector<TextMatch> found;
    GtkTextIter from;
    gtk_text_buffer_get_start_iter(buffer, &from);
    while (!gtk_text_iter_is_end(&from)) {
        GtkTextIter to = from;
        gtk_text_iter_forward_chars(&to, PIECE_CHARS);
        // Ending the piece at a line start means that a string without line breaks cannot be cut
        // in two by the border between pieces.
        if (!gtk_text_iter_starts_line(&to))
            gtk_text_iter_forward_line(&to);
        // A slice holds a placeholder character for each embedded image or widget, so characters
        // counted in it agree with buffer offsets.
        GCharPtr text(gtk_text_iter_get_slice(&from, &to));
        found.clear();
        find_in_piece(text.get(), strlen(text.get()), string, &found);
        add_piece_matches(text.get(), found, gtk_text_iter_get_offset(&from),
                          gtk_text_iter_get_line(&from), &matches);
        from = to;
        search_check_pending_end();
    }
    return matches;
}

gboolean wants_highlight(SearchMode mode) {
    if (mode == SEARCH_FIND)
        return TRUE;
    // The asking replace never marks here: replace_asking did so before its loop, and marking
    // again would drop the "replaced" marks. Find Next and Find Previous mark only when
    // hlight_check_searched() is false.
    return mode != SEARCH_REPLACE && !hlight_check_searched();
}

} // namespace

SearchState &search_state() {
    return state;
}

GtkSourceSearchFlags search_flags() {
    if (state.match_case)
        return GTK_SOURCE_SEARCH_VISIBLE_ONLY;
    // Combining two enumerators with | yields an integer, which C++ does not turn back into the
    // enum without the cast.
    return GtkSourceSearchFlags(GTK_SOURCE_SEARCH_CASE_INSENSITIVE | GTK_SOURCE_SEARCH_TEXT_ONLY);
}

void search_set_pending_end_check(void (*check)()) {
    pending_end_check = check;
}

void search_check_pending_end() {
    if (pending_end_check)
        pending_end_check();
}

std::vector<SearchMatch> search_all_matches(GtkTextBuffer *buffer, const gchar *string) {
    std::vector<SearchMatch> matches;
    g_return_val_if_fail(GTK_IS_TEXT_BUFFER(buffer) && string, matches);
    if (*string && !line_search_has_break(string))
        return scan_matches(buffer, string);
    GtkTextIter iter, ms, me;
    gtk_text_buffer_get_start_iter(buffer, &iter);
    const GtkSourceSearchFlags flags = search_flags();
    while (line_search_forward(&iter, string, flags, &ms, &me)) {
        // A string with line breaks may span lines, so both lines are read from the iterators.
        matches.push_back({gtk_text_iter_get_offset(&ms), gtk_text_iter_get_offset(&me),
                           gtk_text_iter_get_line(&ms), gtk_text_iter_get_line(&me)});
        iter = me;
        search_check_pending_end();
    }
    return matches;
}

gint highlight_all_matches(GtkTextBuffer *buffer, const gchar *string) {
    g_return_val_if_fail(GTK_IS_TEXT_BUFFER(buffer), 0);
    // Without a string the existing marks stay as they are.
    if (!string)
        return 0;
    hlight_remove_all(buffer);
    std::vector<HlightRange> marks;
    for (const SearchMatch &m : search_all_matches(buffer, string))
        marks.push_back({m.start, m.end});
    // Read before the marks are moved away on the next line.
    const gint found = marks.empty() ? 0 : 1;
    hlight_mark_ranges(buffer, "searched", std::move(marks));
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
        // The other modes fail silently. For the asking replace, the 0 returned below is what ends
        // its loop.
        if (mode == SEARCH_FIND)
            warn_not_found(view, buffer);
        return 0;
    }
    // This puts both the cursor and the selection bound at the start; moving "insert" alone then
    // stretches the selection to the end. The cursor so lies behind the occurrence, where the next
    // forward search begins, and where search_backward recognises it as the one just found.
    gtk_text_buffer_place_cursor(buffer, &ms);
    gtk_text_buffer_move_mark_by_name(buffer, "insert", &me);
    scroll_to_cursor(view, 0.05);
    return 1;
}

void cb_toggle_match_case(GtkToggleButton *button, gpointer) {
    // Takes effect at the click, even if the dialog is then cancelled, while the strings are
    // stored only on OK.
    state.match_case = gtk_toggle_button_get_active(button) ? 1 : 0;
}

void cb_toggle_replace_all(GtkToggleButton *button, gpointer) {
    state.replace_all = gtk_toggle_button_get_active(button) ? 1 : 0;
}
