// SPDX-License-Identifier: GPL-2.0-or-later
// Keeping a draft of the document while it is modified: written about 1.5 s after the first
// change it does not hold yet, removed when the document stops being modified.
#pragma once

#include <glib.h>
#include <gtk/gtk.h>
#include <string>

// Watches the main buffer; called once at start-up.
void drafting_init(GtkTextBuffer *buffer);
// The document is given up while modified (Quit answered No): its draft goes.
void drafting_discard();
// Writes the draft at once, flushed to the disk, when it does not hold the current text: the
// process is about to end. Shows nothing (the display may be gone); false with error set.
bool drafting_bring_up_to_date(GError **error);
// While held, no draft is taken (a text still going into the buffer is not the document's
// whole); once released, a modified document's draft is taken as usual.
void drafting_hold(bool held);
// Whether a draft is waiting to be taken, being copied or being written.
bool drafting_busy();
// Stops watching the buffer (dropping what is under way), or starts again: for measurements.
void drafting_set_attached(gboolean attached);
// The main thread's time for each step of a draft's copy (0: a slice a step): for tests.
void drafting_set_step(gint64 budget_us);
