// SPDX-License-Identifier: GPL-2.0-or-later
// The "searched" and "replaced" tags, cleared by the first change after a search armed them;
// pastes take the clipboard as plain text so that marks are not copied along.
//
// Each tag applied is told to the view, which finds the lines it covers: for a hundred
// thousand marks that takes longer than the search, and marked lines take longer to lay out.
// So the marks are put on where the view shows text, as it draws it.
#include "view/hlight.h"

#include "base/gptr.h"

#include <algorithm>

namespace {

constexpr const char *MARK_TAGS[] = {"searched", "replaced"};

// Marks of one tag not all put on yet.
struct PendingMarks {
    GtkTextTag *tag;
    std::vector<HlightRange> ranges;
    std::vector<bool> done;
    size_t left;
};

struct HlightState {
    gint searched_flag = 0; // 1: the next change of the buffer removes every mark
    gulong changed_id = 0;
    GtkWidget *view = nullptr;
    std::vector<PendingMarks> pending;
};
HlightState hlight;

void put_on(GtkTextBuffer *buffer, PendingMarks &marks, size_t i) {
    if (marks.done[i])
        return;
    GtkTextIter start, end;
    gtk_text_buffer_get_iter_at_offset(buffer, &start, marks.ranges[i].start);
    gtk_text_buffer_get_iter_at_offset(buffer, &end, marks.ranges[i].end);
    gtk_text_buffer_apply_tag(buffer, marks.tag, &start, &end);
    marks.done[i] = true;
    marks.left--;
}

void drop_finished() {
    auto &p = hlight.pending;
    p.erase(std::remove_if(p.begin(), p.end(), [](const PendingMarks &m) { return m.left == 0; }),
            p.end());
}

// Puts on the marks that touch lines [first, first + count].
void put_on_lines(GtkTextBuffer *buffer, gint first, gint count) {
    GtkTextIter from, to;
    gtk_text_buffer_get_iter_at_line(buffer, &from, first);
    gtk_text_buffer_get_iter_at_line(buffer, &to, first + count);
    if (!gtk_text_iter_ends_line(&to))
        gtk_text_iter_forward_to_line_end(&to);
    const gint a = gtk_text_iter_get_offset(&from), b = gtk_text_iter_get_offset(&to);
    for (PendingMarks &marks : hlight.pending) {
        auto it = std::lower_bound(marks.ranges.begin(), marks.ranges.end(), a,
                                   [](const HlightRange &r, gint at) { return r.end < at; });
        for (size_t i = size_t(it - marks.ranges.begin());
             i < marks.ranges.size() && marks.ranges[i].start <= b; i++)
            put_on(buffer, marks, i);
    }
    drop_finished();
}

void put_on_all(GtkTextBuffer *buffer) {
    for (PendingMarks &marks : hlight.pending)
        for (size_t i = 0; i < marks.ranges.size(); i++)
            put_on(buffer, marks, i);
    hlight.pending.clear();
}

// Every line is a pixel high at least: as many lines as the area is high cover it.
void put_on_shown(GtkTextBuffer *buffer, gint y, gint height) {
    GtkTextIter top;
    gtk_text_view_get_line_at_y(GTK_TEXT_VIEW(hlight.view), &top, y, nullptr);
    put_on_lines(buffer, gtk_text_iter_get_line(&top), height);
}

gboolean hlight_cb_expose(GtkWidget *view, GdkEventExpose *event, gpointer) {
    if (hlight.pending.empty() ||
        event->window != gtk_text_view_get_window(GTK_TEXT_VIEW(view), GTK_TEXT_WINDOW_TEXT))
        return FALSE;
    gint x, y;
    gtk_text_view_window_to_buffer_coords(GTK_TEXT_VIEW(view), GTK_TEXT_WINDOW_TEXT, 0,
                                          event->area.y, &x, &y);
    put_on_shown(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), y, event->area.height);
    return FALSE;
}

// Offsets of marks not put on yet no longer name their text.
void hlight_cb_changed_any(GtkTextBuffer *, gpointer) {
    hlight.pending.clear();
}

void hlight_cb_changed(GtkTextBuffer *buffer, gpointer) {
    hlight_remove_all(buffer);
    g_signal_handler_block(buffer, hlight.changed_id);
    hlight.searched_flag = 0;
}

// Owning the clipboard with its text as the only format makes the view paste text without
// the tags it would take from a copy of our own buffer.
void hlight_cb_paste_clipboard(GtkTextView *, gpointer) {
    GtkClipboard *clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    GCharPtr text(gtk_clipboard_wait_for_text(clipboard));
    if (text)
        gtk_clipboard_set_text(clipboard, text.get(), -1);
}

} // namespace

void hlight_init(GtkWidget *view) {
    g_return_if_fail(GTK_IS_TEXT_VIEW(view));
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    gtk_text_buffer_create_tag(buffer, "searched", "background", "yellow", "foreground", "black",
                               nullptr);
    gtk_text_buffer_create_tag(buffer, "replaced", "background", "cyan", "foreground", "black",
                               nullptr);
    hlight.changed_id = g_signal_connect(buffer, "changed", G_CALLBACK(hlight_cb_changed), nullptr);
    g_signal_connect(buffer, "changed", G_CALLBACK(hlight_cb_changed_any), nullptr);
    g_signal_handler_block(buffer, hlight.changed_id);
    hlight.searched_flag = 0;
    g_signal_connect(view, "paste-clipboard", G_CALLBACK(hlight_cb_paste_clipboard), nullptr);
    g_signal_connect(view, "expose-event", G_CALLBACK(hlight_cb_expose), nullptr);
    hlight.view = view;
}

gint hlight_check_searched() {
    return hlight.searched_flag;
}

// Only the marks: the buffer holds other tags, which cut long lines into runs.
void hlight_remove_all(GtkTextBuffer *buffer) {
    hlight.pending.clear();
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    for (const char *tag : MARK_TAGS)
        gtk_text_buffer_remove_tag_by_name(buffer, tag, &start, &end);
}

gint hlight_toggle_searched(GtkTextBuffer *buffer) {
    g_return_val_if_fail(GTK_IS_TEXT_BUFFER(buffer), hlight.searched_flag);
    if (hlight.searched_flag) {
        put_on_all(buffer); // kept through changes, which would leave their offsets behind
        g_signal_handler_block(buffer, hlight.changed_id);
        hlight.searched_flag = 0;
    } else {
        g_signal_handler_unblock(buffer, hlight.changed_id);
        hlight.searched_flag = 1;
    }
    return hlight.searched_flag;
}

void hlight_mark_ranges(GtkTextBuffer *buffer, const char *tag, std::vector<HlightRange> ranges) {
    g_return_if_fail(GTK_IS_TEXT_BUFFER(buffer) && tag != nullptr);
    GtkTextTag *t = gtk_text_tag_table_lookup(gtk_text_buffer_get_tag_table(buffer), tag);
    g_return_if_fail(t != nullptr);
    if (ranges.empty())
        return;
    const size_t n = ranges.size();
    hlight.pending.push_back({t, std::move(ranges), std::vector<bool>(n), n});
    GtkWidget *view = hlight.view;
    if (!view || gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)) != buffer ||
        !gtk_widget_is_drawable(view)) {
        put_on_all(buffer);
        return;
    }
    GdkRectangle shown;
    gtk_text_view_get_visible_rect(GTK_TEXT_VIEW(view), &shown);
    put_on_shown(buffer, shown.y, shown.height);
}
