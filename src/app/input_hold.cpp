// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/input_hold.h"

#include <algorithm>
#include <deque>
#include <vector>

namespace {

// A held event, or a command in line with them.
struct Held {
    GdkEvent *event = nullptr;
    std::function<void()> command;
};

struct InputHoldState {
    GtkWidget *window = nullptr;      // the top-level whose input is held
    std::vector<InputHoldTest> holds; // one per hold started and not yet released
    GSource *hand_on = nullptr;       // handing the held input on
    bool filtering = false;
    std::deque<Held> held;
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
    case GDK_CLIENT_EVENT:
        return true;
    default:
        return input_hold_is_drop(event); // drawing, sizes, properties, selections go on
    }
}

// Dialogs and menus of their own keep their input: only the held window's waits.
bool for_held_window(const GdkEvent *event) {
    GdkWindow *held = hold.window ? gtk_widget_get_window(hold.window) : nullptr;
    return event->any.window && held && gdk_window_get_toplevel(event->any.window) == held;
}

bool passes(const GdkEvent *event) {
    if (!hold.held.empty())
        return false; // behind what waits already
    return std::all_of(hold.holds.begin(), hold.holds.end(),
                       [event](InputHoldTest test) { return test && test(event); });
}

void pass_on(GdkEvent *event, gpointer) {
    gtk_main_do_event(event);
}

void cb_event(GdkEvent *event, gpointer) {
    if (is_input(event) && for_held_window(event) && !passes(event))
        hold.held.push_back({gdk_event_copy(event), nullptr});
    else
        gtk_main_do_event(event);
}

void start_filtering() {
    if (!hold.filtering)
        gdk_event_handler_set(cb_event, nullptr, nullptr);
    hold.filtering = true;
}

void stop_filtering() {
    gdk_event_handler_set(pass_on, nullptr, nullptr);
    hold.filtering = false;
    hold.window = nullptr;
}

void stop_handing_on() {
    if (!hold.hand_on)
        return;
    g_source_destroy(hold.hand_on);
    g_source_unref(hold.hand_on);
    hold.hand_on = nullptr;
}

// One held item at a time. A handler may run a dialog of its own, whose loop runs this source
// again: the input that came after it then goes to that dialog, as it would have had the
// dialog been open when it came (the toolkit gives a modal dialog the keys of its parent).
gboolean cb_hand_on(gpointer) {
    if (!hold.holds.empty() || hold.held.empty()) {
        // Held again meanwhile (the input waits for that hold), or all handed on.
        if (hold.holds.empty())
            stop_filtering();
        stop_handing_on();
        return G_SOURCE_REMOVE;
    }
    Held item = std::move(hold.held.front());
    hold.held.pop_front();
    if (item.event) {
        gtk_main_do_event(item.event);
        gdk_event_free(item.event);
    } else {
        item.command();
    }
    return G_SOURCE_CONTINUE;
}

void start_handing_on() {
    if (hold.hand_on)
        return;
    hold.hand_on = g_idle_source_new();
    g_source_set_priority(hold.hand_on, G_PRIORITY_HIGH);
    g_source_set_can_recurse(hold.hand_on, TRUE);
    g_source_set_callback(hold.hand_on, cb_hand_on, nullptr, nullptr);
    g_source_attach(hold.hand_on, nullptr);
}

} // namespace

void input_hold_start(GtkWidget *window, InputHoldTest test) {
    g_return_if_fail(GTK_IS_WINDOW(window));
    g_return_if_fail(!hold.window || hold.window == window);
    // A hold started before the last one's input was handed on keeps that input first.
    stop_handing_on();
    // The main window lives as long as the program; one not yet realized has had no input.
    hold.window = window;
    hold.holds.push_back(test);
    start_filtering();
}

void input_hold_release(InputHoldTest test) {
    auto found = std::find(hold.holds.begin(), hold.holds.end(), test);
    g_return_if_fail(found != hold.holds.end());
    hold.holds.erase(found);
    if (!hold.holds.empty())
        return;
    if (hold.held.empty()) {
        stop_filtering();
        return;
    }
    // Input that comes until then is held behind it.
    start_handing_on();
}

void input_hold_defer(std::function<void()> command) {
    if (!input_hold_active()) {
        command();
        return;
    }
    hold.held.push_back({nullptr, std::move(command)});
}

bool input_hold_is_drop(const GdkEvent *event) {
    switch (event->type) {
    case GDK_DRAG_ENTER:
    case GDK_DRAG_LEAVE:
    case GDK_DRAG_MOTION:
    case GDK_DRAG_STATUS:
    case GDK_DROP_START:
    case GDK_DROP_FINISHED:
        return true;
    default:
        return false;
    }
}

bool input_hold_active() {
    return !hold.holds.empty() || !hold.held.empty();
}
