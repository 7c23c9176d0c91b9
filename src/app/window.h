// SPDX-License-Identifier: GPL-2.0-or-later
// The main window: menu bar above a scrolled text view.
#pragma once

#include "base/state.h"

EditorWindow *create_main_window();
// The window's title: the decorated display name of the current document, after "*" while it
// is modified; and, soon after, the text area's accessible name, the plain display name. The
// one place that sets them.
void set_main_window_title();
