// SPDX-License-Identifier: GPL-2.0-or-later
// A copy of a buffer's whole text taken in short steps between events, so that copying a large
// document never holds up the main loop for long. Changes to the part already copied are made
// to the copy as they happen: the finished copy is the text as it stands after the last step.
#pragma once

#include <gtk/gtk.h>
#include <string>
#include <vector>

// Starts a copy of buffer's text; one copy at a time (a copy under way is dropped).
void textcopy_start(GtkTextBuffer *buffer);
// Copies for about budget_us microseconds; true when the copy is complete.
bool textcopy_step(gint64 budget_us);
// The complete copy in pieces of UTF-8, in order; the copy is then over.
std::vector<std::string> textcopy_take();
// Drops a copy under way.
void textcopy_abort();
bool textcopy_active();
