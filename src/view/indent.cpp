// SPDX-License-Identifier: GPL-2.0-or-later
// Automatic indentation on Return, block indent and unindent, and the tab width in
// characters with the view's pixel tab stops.
#include "view/indent.h"

#include "base/gptr.h"
#include "file/lineend.h"
#include "view/cursor.h"
#include "view/undo.h"
#include "view/user_action.h"

#include <string>

namespace {

struct IndentState {
    gint state = 0;
    gint current_tab_width = 8;
    gint default_tab_width = 8;
    std::string line_break = "\n"; // what Return inserts
};
IndentState indent;

// Beyond this a tab stop would overflow the toolkit's Pango units.
constexpr gint64 MAX_TAB_PIXELS = G_MAXINT / PANGO_SCALE;

GtkTextIter iter_at_line(GtkTextBuffer *buffer, gint line) {
    GtkTextIter iter;
    gtk_text_buffer_get_iter_at_line(buffer, &iter, line);
    return iter;
}

// The lines a block operation covers, and on which side of the selection the cursor is.
struct LineSpan {
    gint first;
    gint last;
    bool cursor_at_start;
};

LineSpan selected_lines(GtkTextBuffer *buffer) {
    GtkTextIter start, end;
    gtk_text_buffer_get_selection_bounds(buffer, &start, &end);
    GtkTextIter insert = cursor_iter(buffer);
    return {gtk_text_iter_get_line(&start), gtk_text_iter_get_line(&end),
            gtk_text_iter_equal(&insert, &start) != FALSE};
}

// Selects the whole lines from first up to the start of last, the cursor on its old side.
void select_lines(GtkTextBuffer *buffer, const LineSpan &span) {
    GtkTextIter first = iter_at_line(buffer, span.first);
    GtkTextIter last = iter_at_line(buffer, span.last);
    if (span.cursor_at_start)
        gtk_text_buffer_select_range(buffer, &first, &last);
    else
        gtk_text_buffer_select_range(buffer, &last, &first);
}

// How many characters Shift+Tab takes from an indentation: its leading spaces up to one tab
// width, or else its first character.
gint unindent_count(const gchar *indentation) {
    if (indentation[0] != ' ')
        return 1;
    const gint most = MAX(indent.current_tab_width, 1);
    gint n = 0;
    while (n < most && indentation[n] == ' ')
        n++;
    return n;
}

void unindent_line(GtkTextBuffer *buffer, gint line) {
    GCharPtr indentation(compute_indentation(buffer, nullptr, line));
    if (!indentation)
        return;
    GtkTextIter start = iter_at_line(buffer, line);
    gtk_text_buffer_place_cursor(buffer, &start);
    {
        UserAction action(buffer);
        GtkTextIter end = start;
        gtk_text_iter_forward_chars(&end, unindent_count(indentation.get()));
        gtk_text_buffer_delete(buffer, &start, &end);
    }
    undo_set_sequency(TRUE);
}

void indent_line(GtkTextBuffer *buffer, gint line) {
    GtkTextIter start = iter_at_line(buffer, line);
    gtk_text_buffer_place_cursor(buffer, &start);
    {
        UserAction action(buffer);
        gtk_text_buffer_insert(buffer, &start, "\t", 1);
    }
    undo_set_sequency(TRUE);
}

// n spaces lay out to n times one space; multiplying spares laying out a huge width.
gint tab_stop_pixels(GtkWidget *view, gint width) {
    GObjectPtr<PangoLayout> layout(gtk_widget_create_pango_layout(view, " "));
    gint space = 0;
    pango_layout_get_size(layout.get(), &space, nullptr);
    const gint64 units = gint64(space) * width;
    return gint(MIN((units + PANGO_SCALE - 1) / PANGO_SCALE, MAX_TAB_PIXELS));
}

} // namespace

void indent_set_state(gint state) {
    indent.state = state;
}

gint indent_get_state() {
    return indent.state;
}

gchar *compute_indentation(GtkTextBuffer *buffer, GtkTextIter *limit, gint line) {
    g_return_val_if_fail(GTK_IS_TEXT_BUFFER(buffer), nullptr);
    GtkTextIter start = iter_at_line(buffer, line);
    GtkTextIter end = start;
    // A line can also end at a carriage return or a paragraph separator, both white space.
    while (!gtk_text_iter_ends_line(&end) && g_unichar_isspace(gtk_text_iter_get_char(&end)))
        gtk_text_iter_forward_char(&end);
    if (gtk_text_iter_equal(&start, &end))
        return nullptr;
    if (limit && gtk_text_iter_compare(limit, &end) < 0)
        return gtk_text_buffer_get_text(buffer, &start, limit, TRUE);
    return gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
}

namespace {

// Replaces the selection by a line break, followed by the indentation of the cursor's line
// when asked, as one user action.
void insert_line_break(GtkWidget *view, bool indented) {
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    {
        UserAction action(buffer);
        gtk_text_buffer_delete_selection(buffer, TRUE,
                                         gtk_text_view_get_editable(GTK_TEXT_VIEW(view)));
        GtkTextIter iter = cursor_iter(buffer);
        std::string text = indent.line_break;
        if (indented) {
            GCharPtr indentation(compute_indentation(buffer, &iter, gtk_text_iter_get_line(&iter)));
            if (indentation)
                text += indentation.get();
        }
        gtk_text_buffer_insert(buffer, &iter, text.c_str(), gint(text.size()));
    }
    gtk_text_view_scroll_mark_onscreen(GTK_TEXT_VIEW(view), gtk_text_buffer_get_insert(buffer));
}

} // namespace

void indent_real(GtkWidget *view) {
    g_return_if_fail(GTK_IS_TEXT_VIEW(view));
    insert_line_break(view, true);
}

void indent_set_line_break(const gchar *line_break) {
    g_return_if_fail(line_break != nullptr && line_break[0] != '\0');
    indent.line_break = line_break;
}

void indent_set_document_line_break(const DocumentInfo *fi) {
    g_return_if_fail(fi != nullptr);
    indent_set_line_break(lineend_break(fi->lineend_kept ? fi->lineend : LINEEND_LF));
}

const gchar *indent_get_line_break() {
    return indent.line_break.c_str();
}

void indent_insert_line_break(GtkWidget *view) {
    g_return_if_fail(GTK_IS_TEXT_VIEW(view));
    insert_line_break(view, false);
}

gint get_current_tab_width() {
    return indent.current_tab_width;
}

void indent_set_default_tab_width(gint width) {
    g_return_if_fail(width >= 1);
    indent.default_tab_width = width;
    indent.current_tab_width = width;
}

void indent_refresh_tab_width(GtkWidget *view) {
    g_return_if_fail(GTK_IS_TEXT_VIEW(view));
    PangoTabArray *tabs = pango_tab_array_new(1, TRUE);
    pango_tab_array_set_tab(tabs, 0, PANGO_TAB_LEFT,
                            tab_stop_pixels(view, indent.current_tab_width));
    gtk_text_view_set_tabs(GTK_TEXT_VIEW(view), tabs);
    pango_tab_array_free(tabs);
}

void indent_toggle_tab_width(GtkWidget *view) {
    if (indent.current_tab_width != indent.default_tab_width)
        indent.current_tab_width = indent.default_tab_width;
    else
        indent.current_tab_width = indent.default_tab_width == 8 ? 4 : 8;
    indent_refresh_tab_width(view);
}

void indent_multi_line_indent(GtkTextBuffer *buffer) {
    g_return_if_fail(GTK_IS_TEXT_BUFFER(buffer));
    const LineSpan span = selected_lines(buffer);
    for (gint line = span.first; line < span.last; line++)
        indent_line(buffer, line);
    // The last tab closes the group: one Undo takes all of them.
    undo_set_sequency(FALSE);
    select_lines(buffer, span);
}

void indent_multi_line_unindent(GtkTextBuffer *buffer) {
    g_return_if_fail(GTK_IS_TEXT_BUFFER(buffer));
    const LineSpan span = selected_lines(buffer);
    for (gint line = span.first; line == span.first || line < span.last; line++)
        unindent_line(buffer, line);
    undo_set_sequency(FALSE);
    select_lines(buffer, span);
}
