// SPDX-License-Identifier: GPL-2.0-or-later
// Input to the main window held back while a document is being loaded: keys, clicks, drops,
// focus changes and the window's closing wait, and are handed on in the order they came once
// the main loop runs again, before any input that comes after them.
#pragma once

#include <gtk/gtk.h>

// Starts holding the input of window (a top-level) and of everything inside it. Holds nest:
// the input waits until each one started has been released.
void input_hold_start(GtkWidget *window);
// Ends a hold; after the last, what was held is handed on from the main loop, first.
void input_hold_release();
// Whether input is being held, or held input is waiting to be handed on.
bool input_hold_active();
