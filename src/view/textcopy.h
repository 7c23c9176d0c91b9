// SPDX-License-Identifier: GPL-2.0-or-later
// A copy of a buffer's whole text taken in short steps between events, so that copying a large
// document never holds up the main loop for long. Changes to the part already copied are made
// to the copy as they happen: the finished copy is the text as it stands after the last step.
#pragma once

#include "base/gptr.h"

#include <functional>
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

// The buffer's whole text taken at once, in slices of about a million characters, each handed
// to take before the next is taken; take returns false to stop. Every character is kept, the
// hidden ones too; with objects, an image or a widget in the text is U+FFFC, as in the copy
// above, so that offsets stay the buffer's own.
void textcopy_slices(GtkTextBuffer *buffer, bool objects,
                     const std::function<bool(GCharPtr)> &take);
