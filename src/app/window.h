// SPDX-License-Identifier: GPL-2.0-or-later
// The main window: menu bar above a scrolled text view.
#pragma once

#include "base/state.h"

#include <functional>

EditorWindow *create_main_window();
// The window's title: the decorated display name of the current document, after "*" while it
// is modified; and, soon after, the text area's accessible name, the plain display name. The
// one place that sets them.
void set_main_window_title();
// Calls fn once, from an idle of the given priority, as soon as the main window is on the
// screen (at once when it is), so that a dialog fn opens is placed over the window; should the
// window not be mapped within a while (a start minimized), fn comes all the same.
void window_when_shown(gint priority, std::function<void()> fn);
