// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/input_hold.h"

#include <vector>

namespace {

struct InputHoldState {
    GtkWidget *window = nullptr; // the top-level whose input is held
    gint holders = 0;            // holds started and not yet released
    guint hand_on_idle = 0;
    std::vector<GdkEvent *> held;
};
InputHoldState hold;

bool is_input(const GdkEvent *event) {
    switch (event->type) {
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE:
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
    case GDK_MOTION_NOTIFY:
    case GDK_SCROLL:
    case GDK_ENTER_NOTIFY:
    case GDK_LEAVE_NOTIFY:
    case GDK_FOCUS_CHANGE:
    case GDK_DELETE:
    case GDK_DRAG_ENTER:
    case GDK_DRAG_LEAVE:
    case GDK_DRAG_MOTION:
    case GDK_DRAG_STATUS:
    case GDK_DROP_START:
    case GDK_DROP_FINISHED:
    case GDK_CLIENT_EVENT:
        return true;
    default:
        return false; // drawing, sizes, properties, selections go on
    }
}

// Dialogs and menus of their own keep their input: only the held window's waits.
bool for_held_window(const GdkEvent *event) {
    GdkWindow *held = hold.window ? gtk_widget_get_window(hold.window) : nullptr;
    return event->any.window && held && gdk_window_get_toplevel(event->any.window) == held;
}

void pass_on(GdkEvent *event, gpointer) {
    gtk_main_do_event(event);
}

void cb_event(GdkEvent *event, gpointer) {
    if (is_input(event) && for_held_window(event))
        hold.held.push_back(gdk_event_copy(event));
    else
        gtk_main_do_event(event);
}

void stop_filtering() {
    gdk_event_handler_set(pass_on, nullptr, nullptr);
    hold.window = nullptr;
}

// Handlers of the held input may open dialogs of their own, which must get their input at
// once: the held events are taken out before the first is handed on.
gboolean cb_hand_on(gpointer) {
    hold.hand_on_idle = 0;
    stop_filtering();
    std::vector<GdkEvent *> events;
    events.swap(hold.held);
    for (GdkEvent *event : events) {
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
    return FALSE;
}

} // namespace

void input_hold_start(GtkWidget *window) {
    g_return_if_fail(GTK_IS_WINDOW(window));
    g_return_if_fail(!hold.window || hold.window == window);
    // Holds nest: the input waits for the last one to end.
    if (hold.holders++ > 0)
        return;
    // A hold started before the last one's input was handed on keeps that input first.
    if (hold.hand_on_idle)
        g_source_remove(hold.hand_on_idle);
    hold.hand_on_idle = 0;
    // The main window lives as long as the program; one not yet realized has had no input.
    hold.window = window;
    gdk_event_handler_set(cb_event, nullptr, nullptr);
}

void input_hold_release() {
    g_return_if_fail(hold.holders > 0);
    if (--hold.holders > 0)
        return;
    if (hold.held.empty()) {
        stop_filtering();
        return;
    }
    // Input that comes until then is held behind it.
    hold.hand_on_idle = g_idle_add_full(G_PRIORITY_HIGH, cb_hand_on, nullptr, nullptr);
}

bool input_hold_active() {
    return hold.holders > 0 || hold.hand_on_idle != 0;
}
