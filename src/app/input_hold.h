// SPDX-License-Identifier: GPL-2.0-or-later
// Input to the main window held back while it must wait: keys, clicks, drops, focus changes and
// the window's closing, handed on in the order they came once nothing holds them, before any
// input that comes after them. Commands that must wait too are put in line with them.
#pragma once

#include <functional>
#include <gtk/gtk.h>

// Whether an input event to the held window may be handled at once.
using InputHoldTest = bool (*)(const GdkEvent *event);

// Starts holding the input of window (a top-level) and of everything inside it: all of it, or
// what passes fails. Holds nest: input is handed on once every hold started has been released,
// and passes only what every hold lets pass; once one event waits, all after it wait.
void input_hold_start(GtkWidget *window, InputHoldTest passes = nullptr);
// Ends the hold started with passes; after the last, what was held is handed on from the main
// loop, first. A handler that opens a dialog gets the keys that came after it in that dialog.
void input_hold_release(InputHoldTest passes = nullptr);
// Puts command in line behind the input held so far; it runs at once when nothing is held.
void input_hold_defer(std::function<void()> command);
// Whether event belongs to a drag over the window or a drop onto it.
bool input_hold_is_drop(const GdkEvent *event);
// Whether input is being held, or held input is waiting to be handed on.
bool input_hold_active();
