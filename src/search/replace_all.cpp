// SPDX-License-Identifier: GPL-2.0-or-later
// Each change to the buffer is told to the undo recorder, the marks, the view and the other
// listeners, and each changed line is laid out again: so the occurrences are changed a stretch
// of whole touched lines at a time, and no line without an occurrence is put in anew.
#include "search/replace_all.h"

#include "search/line_search.h"
#include "search/search.h"
#include "view/cursor.h"
#include "view/hlight.h"
#include "view/indent.h"
#include "view/undo.h"

#include <string>
#include <vector>

namespace {

// Most characters of old text one change takes out, so that the old and the new text of a
// stretch stay small beside the document's.
constexpr gint STRETCH_CHARS = 1 << 20;

// Whether mark, at a line start, lies inside (from, to] of the old text: a change of that
// stretch would move it to the stretch's start.
bool covers(gint from, gint to, gint mark) {
    return from < mark && mark <= to;
}

// The view keeps its place by a mark at the start of its top line: no stretch takes it in
// unless a single occurrence does, as when each occurrence was changed on its own.
bool joins(const SearchMatch &begin, const SearchMatch &prev, const SearchMatch &next, gint top) {
    if (next.start_line > prev.end_line + 1 || next.end - begin.start > STRETCH_CHARS)
        return false;
    return !covers(prev.end, next.start, top) && !covers(prev.start, prev.end, top) &&
           !covers(next.start, next.end, top);
}

std::vector<ReplacementSpot> spots_of(const std::vector<SearchMatch> &matches, gint top) {
    std::vector<ReplacementSpot> spots;
    spots.reserve(matches.size());
    size_t begin = 0; // the first occurrence of the stretch
    for (size_t i = 0; i < matches.size(); i++) {
        const bool join = i > 0 && joins(matches[begin], matches[i - 1], matches[i], top);
        if (!join)
            begin = i;
        spots.push_back({matches[i].start, matches[i].end, join});
    }
    return spots;
}

GtkTextIter iter_at(GtkTextBuffer *buffer, gint offset) {
    GtkTextIter iter;
    gtk_text_buffer_get_iter_at_offset(buffer, &iter, offset);
    return iter;
}

// The start of the line at the top of the view; -1 when it shows nothing.
gint top_line_offset(GtkWidget *view) {
    if (!view || !gtk_widget_get_realized(view))
        return -1;
    GdkRectangle visible;
    gtk_text_view_get_visible_rect(GTK_TEXT_VIEW(view), &visible);
    GtkTextIter top;
    gtk_text_view_get_line_at_y(GTK_TEXT_VIEW(view), &top, visible.y, nullptr);
    return gtk_text_iter_get_offset(&top);
}

// Where the cursor goes in the changed text: behind a replacement that took its place in.
gint moved_offset(gint offset, const std::vector<SearchMatch> &matches, gint replacement_chars) {
    gint shift = 0;
    for (const SearchMatch &m : matches) {
        if (offset < m.start)
            break;
        if (offset < m.end)
            return m.start + shift + replacement_chars;
        shift += replacement_chars - (m.end - m.start);
    }
    return offset + shift;
}

void mark_replacements(GtkTextBuffer *buffer, const std::vector<SearchMatch> &matches,
                       gint replacement_chars) {
    if (replacement_chars == 0)
        return;
    std::vector<HlightRange> marks;
    marks.reserve(matches.size());
    gint shift = 0;
    for (const SearchMatch &m : matches) {
        marks.push_back({m.start + shift, m.start + shift + replacement_chars});
        shift += replacement_chars - (m.end - m.start);
    }
    hlight_mark_ranges(buffer, "replaced", std::move(marks));
}

} // namespace

gint replace_all_occurrences(GtkTextBuffer *buffer, GtkWidget *view) {
    g_return_val_if_fail(GTK_IS_TEXT_BUFFER(buffer), 0);
    const gchar *needle = search_state().search_string.get();
    g_return_val_if_fail(needle && *needle, 0);
    hlight_remove_all(buffer);
    const std::vector<SearchMatch> matches = search_all_matches(buffer, needle);
    if (matches.empty())
        return 0;
    const gchar *with = search_state().replace_string.get();
    // Its line breaks are the document's own, as Return would insert them.
    const std::string replacement =
        line_search_breaks_as(with ? with : "", indent_get_line_break());
    const gint replacement_chars = gint(g_utf8_strlen(replacement.c_str(), -1));
    GtkTextIter cursor = cursor_iter(buffer);
    const gint home = moved_offset(gtk_text_iter_get_offset(&cursor), matches, replacement_chars);
    undo_replace_spots(buffer, spots_of(matches, top_line_offset(view)), replacement,
                       search_check_pending_end);
    undo_set_sequency(TRUE); // the caller ends the step
    mark_replacements(buffer, matches, replacement_chars);
    cursor = iter_at(buffer, home);
    gtk_text_buffer_place_cursor(buffer, &cursor);
    return gint(matches.size());
}
