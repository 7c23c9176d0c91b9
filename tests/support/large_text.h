// SPDX-License-Identifier: GPL-2.0-or-later
// Large texts for the tests of the load in steps, and the moments of a load they act at.
#pragma once

#include <functional>
#include <glib.h>
#include <gtk/gtk.h>
#include <string>

// Lines of changing length, some with characters beyond ASCII that Latin-1 holds, exactly
// size bytes of UTF-8 with LF line breaks.
std::string sample_text(gsize size);
// Starts reading file as the file named at start-up is, by the worker that starts before the
// window.
void prefetch_at_start(const std::string &file);
// Runs change once, at the buffer's next change: as the first screen of a load goes in.
void at_next_change(GtkTextBuffer *buffer, std::function<void()> *change);
