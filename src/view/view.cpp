// SPDX-License-Identifier: GPL-2.0-or-later
#include "view/view.h"

#include "base/gptr.h"
#include "base/menu_items.h"
#include "view/cursor.h"
#include "view/indent.h"
#include "view/keyval.h"
#include "view/linenum.h"
#include "view/longline.h"
#include "view/undo.h"

#include <gdk/gdkkeysyms.h>

namespace {

// Added to a key value when Control is held or is itself the key pressed, so that one guint
// carries both facts: 0x7a (z) is recorded as 0x7a, and with Control as 0x1007a.
constexpr guint CONTROL_KEYVAL_OFFSET = 0x10000;

// Set after a paste is requested and cleared by the next end of a user action on the buffer, which
// does the scrolling.
gboolean view_scroll_flag = FALSE;
// Null until create_text_view stores a handler, and a null may be passed there too, so
// cb_modified_changed tests it before the call.
ViewModifiedHandler view_on_modified = nullptr;

// The rectangle is in buffer coordinates, which scrolling does not change, so rectangles taken
// before and after a cursor move can be compared directly.
GdkRectangle insert_location(GtkTextView *view) {
    GtkTextIter iter = cursor_iter(gtk_text_view_get_buffer(view));
    GdkRectangle rect;
    gtk_text_view_get_iter_location(view, &iter, &rect);
    return rect;
}

// Moves the insert mark alone. The selection bound stays where it was, so with Shift held the
// selection stretches to the new line.
void move_insert_to_line_at_y(GtkTextView *view, gint y) {
    GtkTextIter iter;
    gtk_text_view_get_line_at_y(view, &iter, y, nullptr);
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(view);
    gtk_text_buffer_move_mark(buffer, gtk_text_buffer_get_insert(buffer), &iter);
}

// Brings the selection bound to the insert mark as well, which drops the selection; used when
// Shift is not held.
void place_cursor_at_insert(GtkTextBuffer *buffer) {
    GtkTextIter iter = cursor_iter(buffer);
    gtk_text_buffer_place_cursor(buffer, &iter);
}

// Up and Down with the cursor off-screen: bring it to the edge of the view without scrolling.
gboolean key_up_down(GtkTextView *view, const GdkRectangle &prev, gboolean shift) {
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(view);
    // The call returns TRUE if the mark had to move. FALSE means the cursor was already in view,
    // and the key is left to the text view's own binding.
    if (!gtk_text_view_move_mark_onscreen(view, gtk_text_buffer_get_insert(buffer)))
        return FALSE;
    GdkRectangle loc = insert_location(view);
    if (loc.y < prev.y)
        move_insert_to_line_at_y(view, loc.y - loc.height);
    if (!shift)
        place_cursor_at_insert(buffer);
    return TRUE;
}

// Paging with the cursor off-screen: scroll a page from where the view stands and park the
// cursor at its edge.
gboolean key_page(GtkTextView *view, const GdkRectangle &prev, gboolean up, gboolean shift) {
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(view);
    GtkTextMark *insert = gtk_text_buffer_get_insert(buffer);
    if (!gtk_text_view_move_mark_onscreen(view, insert))
        return FALSE;
    GdkRectangle visible;
    gtk_text_view_get_visible_rect(view, &visible);
    GdkRectangle loc = insert_location(view);
    // Taken from the position before the page move below, so it tells which edge the cursor was
    // brought in from, not which way the page goes.
    gboolean from_below = loc.y < prev.y;
    // A page is the visible height less one line. With 400 visible, a line of 20 and the cursor at
    // 1000, Page Up aims at 620 and Page Down at 1380.
    gint y = up ? loc.y - visible.height + loc.height : loc.y + visible.height - loc.height;
    move_insert_to_line_at_y(view, y);
    // The alignment puts the cursor's line at the bottom edge if it came from below, else at the
    // top, so the view travels along with the cursor by the page.
    gtk_text_view_scroll_to_mark(view, insert, 0.0, TRUE, 0.0, from_below ? 1.0 : 0.0);
    if (!shift)
        place_cursor_at_insert(buffer);
    return TRUE;
}

gboolean selection_holds_line_break(GtkTextBuffer *buffer) {
    GtkTextIter start, end;
    if (!gtk_text_buffer_get_selection_bounds(buffer, &start, &end))
        return FALSE;
    GCharPtr text(gtk_text_buffer_get_text(buffer, &start, &end, FALSE));
    return strpbrk(text.get(), "\r\n") != nullptr; // a document's own line breaks may be CR
}

// FALSE for a selection inside one line, or none: Tab then reaches the text view, which types it
// as usual.
gboolean key_block_indent(GtkTextBuffer *buffer) {
    if (!selection_holds_line_break(buffer))
        return FALSE;
    indent_multi_line_indent(buffer);
    return TRUE;
}

gboolean key_tab(GtkWidget *view, GtkTextBuffer *buffer, guint state) {
    // Control is tested before Shift, so with both held this key toggles the tab width.
    if (state & GDK_CONTROL_MASK) {
        indent_toggle_tab_width(view);
        return TRUE;
    }
    if (state & GDK_SHIFT_MASK) {
        indent_multi_line_unindent(buffer);
        return TRUE;
    }
    return key_block_indent(buffer);
}

// Shift+Tab usually arrives as this separate key value rather than as GDK_Tab with Shift, hence
// the second handler.
gboolean key_left_tab(GtkTextBuffer *buffer, guint state) {
    if (state & GDK_SHIFT_MASK) {
        indent_multi_line_unindent(buffer);
        return TRUE;
    }
    return key_block_indent(buffer);
}

// The view itself inserts "\n"; a document with its own line breaks gets its style.
gboolean key_enter(GtkWidget *view) {
    if (strcmp(indent_get_line_break(), "\n") == 0)
        return FALSE;
    // key_return comes here with indentation off, so the first branch serves the keypad Enter.
    if (indent_get_state())
        indent_real(view);
    else
        indent_insert_line_break(view);
    return TRUE;
}

gboolean key_return(GtkWidget *view) {
    if (indent_get_state()) {
        indent_real(view);
        return TRUE;
    }
    return key_enter(view);
}

gboolean key_press_real(GtkWidget *widget, GdkEventKey *event) {
    GtkTextView *view = GTK_TEXT_VIEW(widget);
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(view);
    // Must be read before the helpers below move the cursor; they compare against it to learn the
    // direction.
    const GdkRectangle prev = insert_location(view);
    const gboolean shift = (event->state & GDK_SHIFT_MASK) != 0;

    // A key handled here returns early and so leaves no key value behind; a key passed on records
    // its own at the end.
    clear_current_keyval();
    switch (event->keyval) {
    case GDK_Up:
    case GDK_Down:
        if (key_up_down(view, prev, shift))
            return TRUE;
        break;
    case GDK_Page_Up:
    case GDK_Page_Down:
        if (key_page(view, prev, event->keyval == GDK_Page_Up, shift))
            return TRUE;
        break;
    case GDK_Tab:
        if (key_tab(widget, buffer, event->state))
            return TRUE;
        break;
    case GDK_ISO_Left_Tab:
        if (key_left_tab(buffer, event->state))
            return TRUE;
        break;
    case GDK_Return:
        if (key_return(widget))
            return TRUE;
        break;
    case GDK_KP_Enter:
        if (key_enter(widget))
            return TRUE;
        break;
    default:
        break;
    }

    guint keyval = event->keyval;
    // The state of an event describes the modifiers before it, so a press of Control itself does
    // not carry the Control mask and is matched by its key value.
    if ((event->state & GDK_CONTROL_MASK) || event->keyval == GDK_Control_L ||
        event->keyval == GDK_Control_R)
        keyval += CONTROL_KEYVAL_OFFSET;
    // Set before the text view's default handler runs, so it is already in place when that handler
    // changes the buffer.
    set_current_keyval(keyval);
    return FALSE;
}

gboolean cb_key_press_event(GtkWidget *widget, GdkEventKey *event) {
    // Keys that belong to an input-method composition go to the input method untouched.
    gint preedit_cursor = 0;
    gchar *preedit = nullptr;
    gtk_im_context_get_preedit_string(GTK_TEXT_VIEW(widget)->im_context, &preedit, nullptr,
                                      &preedit_cursor);
    g_free(preedit);
    // A preedit cursor past 0 is taken as a composition under way. The recorded key value is then
    // left as it was.
    if (preedit_cursor != 0)
        return FALSE;
    return key_press_real(widget, event);
}

// A right click moves the cursor, unless it lands inside the selection the menu will act on.
gboolean cb_button_press_event(GtkWidget *widget, GdkEventButton *event) {
    if (event->type != GDK_BUTTON_PRESS || event->button != 3)
        return FALSE;
    GtkTextView *view = GTK_TEXT_VIEW(widget);
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(view);
    gint x, y;
    // The event's coordinates are relative to the window it came from and ignore scrolling, so
    // they are converted before looking up the character.
    gtk_text_view_window_to_buffer_coords(view, gtk_text_view_get_window_type(view, event->window),
                                          gint(event->x), gint(event->y), &x, &y);
    GtkTextIter iter, start, end;
    gtk_text_view_get_iter_at_location(view, &iter, x, y);
    gtk_text_buffer_get_selection_bounds(buffer, &start, &end);
    // Without a selection both bounds equal the cursor and the range is empty, so the click moves
    // it. The end is exclusive: a click resolved to the end position also moves the cursor.
    if (!gtk_text_iter_in_range(&iter, &start, &end))
        gtk_text_buffer_place_cursor(buffer, &iter);
    return FALSE;
}

void set_view_scroll() {
    view_scroll_flag = TRUE;
}

// Without a selection, a bar stays drawn at the cursor while the window has no focus.
gboolean cb_focus_event(GtkWidget *widget, GdkEventFocus *event) {
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(widget));
    if (!gtk_text_buffer_get_selection_bounds(buffer, nullptr, nullptr))
        gtk_text_mark_set_visible(gtk_text_buffer_get_selection_bound(buffer), !event->in);
    // Another program may have changed the clipboard while the focus was away.
    if (event->in)
        menu_sensitivity_from_clipboard();
    return FALSE;
}

void cb_mark_changed(GtkTextBuffer *buffer) {
    menu_sensitivity_from_selection_bound(
        gtk_text_buffer_get_selection_bounds(buffer, nullptr, nullptr));
}

// Not modified, the buffer matches its file: that undo step is the saved one.
void cb_modified_changed(GtkTextBuffer *buffer, GtkWidget *) {
    const gboolean modified = gtk_text_buffer_get_modified(buffer);
    // The undo step is marked before the handler is told, so the handler runs with the undo record
    // already up to date.
    if (!modified)
        undo_reset_modified_step(buffer);
    if (view_on_modified)
        view_on_modified(buffer, modified);
}

// A paste inserts its text later, inside a user action of its own; scroll when that ends.
void cb_end_user_action(GtkTextBuffer *buffer, GtkWidget *view) {
    // User actions such as ordinary typing also end here; without a pending paste they leave the
    // scroll position alone.
    if (!view_scroll_flag)
        return;
    gtk_text_view_scroll_mark_onscreen(GTK_TEXT_VIEW(view), gtk_text_buffer_get_insert(buffer));
    view_scroll_flag = FALSE;
}

void block_modified_changed(GtkWidget *view, gboolean block) {
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    // Both function and data must match, so the view given here has to be the one passed when the
    // handler was connected; with another, nothing is blocked.
    auto mask = GSignalMatchType(G_SIGNAL_MATCH_FUNC | G_SIGNAL_MATCH_DATA);
    auto func = reinterpret_cast<gpointer>(cb_modified_changed);
    if (block)
        g_signal_handlers_block_matched(buffer, mask, 0, 0, nullptr, func, view);
    else
        g_signal_handlers_unblock_matched(buffer, mask, 0, 0, nullptr, func, view);
}

} // namespace

GtkWidget *create_text_view(ViewModifiedHandler on_modified) {
    view_on_modified = on_modified;
    GtkWidget *view = gtk_text_view_new();
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));

    // Connected ahead of the default handler, so returning TRUE keeps the text view from acting on
    // the key as well.
    g_signal_connect(view, "key-press-event", G_CALLBACK(cb_key_press_event), nullptr);
    g_signal_connect(view, "button-press-event", G_CALLBACK(cb_button_press_event), nullptr);
    // Run after the default handler, once the cut has been put on the clipboard; the copy below
    // likewise.
    g_signal_connect_after(view, "cut-clipboard", G_CALLBACK(menu_sensitivity_from_clipboard),
                           nullptr);
    g_signal_connect_after(view, "copy-clipboard", G_CALLBACK(menu_sensitivity_from_clipboard),
                           nullptr);
    g_signal_connect_after(view, "paste-clipboard", G_CALLBACK(set_view_scroll),
                           gtk_text_buffer_get_insert(buffer));
    g_signal_connect_after(view, "focus-in-event", G_CALLBACK(cb_focus_event), nullptr);
    g_signal_connect_after(view, "focus-out-event", G_CALLBACK(cb_focus_event), nullptr);
    g_signal_connect(buffer, "mark-set", G_CALLBACK(cb_mark_changed), nullptr);
    g_signal_connect(buffer, "mark-deleted", G_CALLBACK(cb_mark_changed), nullptr);
    g_signal_connect(buffer, "modified-changed", G_CALLBACK(cb_modified_changed), view);
    g_signal_connect_after(buffer, "end-user-action", G_CALLBACK(cb_end_user_action), view);

    linenum_init(view);
    longline_init(view);
    return view;
}

void force_call_cb_modified_changed(GtkWidget *view) {
    // A direct call, not a signal, so it works while the handler is blocked and when the flag has
    // not changed.
    cb_modified_changed(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), view);
}

// GLib counts blocks: two calls need two unblocks before the handler runs again.
void force_block_cb_modified_changed(GtkWidget *view) {
    block_modified_changed(view, TRUE);
}

// Changes signalled while blocked are not replayed; a caller that wants their effect has to use
// force_call_cb_modified_changed.
void force_unblock_cb_modified_changed(GtkWidget *view) {
    block_modified_changed(view, FALSE);
}
