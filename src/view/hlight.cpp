// SPDX-License-Identifier: GPL-2.0-or-later
// The "searched" and "replaced" tags, cleared by the first change after a search armed them;
// pastes take the clipboard as plain text so that marks are not copied along.
#include "view/hlight.h"

#include "base/gptr.h"

namespace {

struct HlightState {
    gint searched_flag = 0; // 1: the next change of the buffer removes every mark
    gulong changed_id = 0;
};
HlightState hlight;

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
    g_signal_handler_block(buffer, hlight.changed_id);
    hlight.searched_flag = 0;
    g_signal_connect(view, "paste-clipboard", G_CALLBACK(hlight_cb_paste_clipboard), nullptr);
}

gint hlight_check_searched() {
    return hlight.searched_flag;
}

void hlight_remove_all(GtkTextBuffer *buffer) {
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gtk_text_buffer_remove_all_tags(buffer, &start, &end);
}

gint hlight_toggle_searched(GtkTextBuffer *buffer) {
    g_return_val_if_fail(GTK_IS_TEXT_BUFFER(buffer), hlight.searched_flag);
    if (hlight.searched_flag) {
        g_signal_handler_block(buffer, hlight.changed_id);
        hlight.searched_flag = 0;
    } else {
        g_signal_handler_unblock(buffer, hlight.changed_id);
        hlight.searched_flag = 1;
    }
    return hlight.searched_flag;
}
