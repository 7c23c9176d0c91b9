// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/load_input.h"

#include "app/input_hold.h"
#include "base/state.h"

#include <gdk/gdkkeysyms.h>

namespace {

// Lines kept between what the input may reach and the end of the text in: a key or click
// closer to it waits, since its effect could depend on the text still to come. Two pages of
// the shortest line the view's font gives: Page Down moves at most one.
gint margin_lines(GtkWidget *view) {
    GdkRectangle visible;
    gtk_text_view_get_visible_rect(GTK_TEXT_VIEW(view), &visible);
    PangoFontMetrics *metrics = pango_context_get_metrics(
        gtk_widget_get_pango_context(view), gtk_widget_get_style(view)->font_desc, nullptr);
    const gint line =
        (pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics)) /
        PANGO_SCALE;
    pango_font_metrics_unref(metrics);
    return 2 * (visible.height / MAX(line, 1) + 1) + 2;
}

bool line_well_inside(GtkTextBuffer *buffer, gint line, gint margin) {
    return line + margin < gtk_text_buffer_get_line_count(buffer) - 1;
}

bool mark_well_inside(GtkTextBuffer *buffer, GtkTextMark *mark, gint margin) {
    GtkTextIter iter;
    gtk_text_buffer_get_iter_at_mark(buffer, &iter, mark);
    return line_well_inside(buffer, gtk_text_iter_get_line(&iter), margin);
}

// The cursor, the selection's other end and what the view shows are all far from the end. The
// bottom of the view is counted from its top, which holds before the view has laid out its
// lines.
bool view_well_inside() {
    GtkWidget *view = pub->mw->view;
    GtkTextBuffer *buffer = pub->mw->buffer;
    const gint margin = margin_lines(view);
    GdkRectangle visible;
    gtk_text_view_get_visible_rect(GTK_TEXT_VIEW(view), &visible);
    GtkTextIter top;
    gtk_text_view_get_line_at_y(GTK_TEXT_VIEW(view), &top, visible.y, nullptr);
    return mark_well_inside(buffer, gtk_text_buffer_get_insert(buffer), margin) &&
           mark_well_inside(buffer, gtk_text_buffer_get_selection_bound(buffer), margin) &&
           line_well_inside(buffer, gtk_text_iter_get_line(&top), 2 * margin);
}

// Keys that reach for the end of the text, or the whole of it, whatever the cursor's place.
bool reaches_the_end(const GdkEventKey *key) {
    const bool control = key->state & GDK_CONTROL_MASK;
    switch (key->keyval) {
    case GDK_End:
    case GDK_KP_End:
    case GDK_slash: // the view's Select All
        return control;
    default:
        return false;
    }
}

bool in_text_window(GdkWindow *window) {
    GtkTextView *view = GTK_TEXT_VIEW(pub->mw->view);
    return window == gtk_text_view_get_window(view, GTK_TEXT_WINDOW_TEXT) ||
           window == gtk_text_view_get_window(view, GTK_TEXT_WINDOW_LEFT);
}

// Whether the place under the pointer in the view is far from the end.
bool pointer_well_inside(GdkWindow *window, gdouble x, gdouble y) {
    GtkTextView *view = GTK_TEXT_VIEW(pub->mw->view);
    gint bx = 0, by = 0;
    gtk_text_view_window_to_buffer_coords(view, gtk_text_view_get_window_type(view, window),
                                          gint(x), gint(y), &bx, &by);
    GtkTextIter iter;
    gtk_text_view_get_iter_at_location(view, &iter, bx, by);
    return line_well_inside(pub->mw->buffer, gtk_text_iter_get_line(&iter),
                            margin_lines(pub->mw->view)) &&
           view_well_inside();
}

} // namespace

bool load_input_passes(const GdkEvent *event) {
    if (input_hold_is_drop(event))
        return false;
    switch (event->type) {
    case GDK_KEY_PRESS:
        return !reaches_the_end(&event->key) && view_well_inside();
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
        if (!in_text_window(event->button.window))
            return true;
        // The view's own menu offers Select All.
        return event->button.button != 3 &&
               pointer_well_inside(event->button.window, event->button.x, event->button.y);
    case GDK_MOTION_NOTIFY:
        // A selection dragged towards the end waits.
        return !(event->motion.state & GDK_BUTTON1_MASK) || !in_text_window(event->motion.window) ||
               pointer_well_inside(event->motion.window, event->motion.x, event->motion.y);
    default:
        return true; // releases, scrolling, focus, crossing, the window's closing
    }
}
