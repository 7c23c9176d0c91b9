// SPDX-License-Identifier: GPL-2.0-or-later
// Where the program's own idle work stands in the main loop: after the toolkit's resizing and
// drawing, ahead of the text view's background layout of long texts, which may take the loop
// for many seconds after a large text is loaded or pasted.
#pragma once

#include <gtk/gtk.h>

constexpr gint PRIORITY_AHEAD_OF_LAYOUT = GTK_TEXT_VIEW_PRIORITY_VALIDATE - 1;
static_assert(PRIORITY_AHEAD_OF_LAYOUT > GDK_PRIORITY_REDRAW, "drawing goes first");
