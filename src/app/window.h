// SPDX-License-Identifier: GPL-2.0-or-later
// The main window: menu bar above a scrolled text view.
#pragma once

#include "app/state.h"

EditorWindow *create_main_window();
// The window's title: the decorated display name of the current document, after "*" while it
// is modified. The one place that sets it.
void set_main_window_title();
