// SPDX-License-Identifier: GPL-2.0-or-later
// A buffer's whole text handed on slice by slice in short steps between events, so that copying
// a large document never holds up the main loop for long and the text is never held twice.
// Changes to the part already handed on are noted as edits of its slices as they happen: the
// slices with their edits made are the text as it stands after the last step.
#pragma once

#include "base/gptr.h"
#include "file/piece_edit.h"

#include <functional>
#include <gtk/gtk.h>
#include <string>
#include <vector>

// Where the slices go: room waits until the next one can be taken, at the latest until the
// monotonic time given (false: not by then, the step ends); give takes it.
struct TextcopySink {
    std::function<bool(gint64 until)> room;
    std::function<void(GCharPtr slice)> give;
};

// Starts a copy of buffer's text; one copy at a time (a copy under way is dropped).
void textcopy_start(GtkTextBuffer *buffer);
// Hands slices on for about budget_us microseconds; true when the whole text is handed on.
bool textcopy_step(gint64 budget_us, const TextcopySink &sink);
// The edits of the slices handed on (slice n being piece n), in the order they were made; the
// copy is then over.
std::vector<PieceEdit> textcopy_finish();
// Drops a copy under way.
void textcopy_abort();
bool textcopy_active();
// What the edits noted so far hold, in bytes.
gsize textcopy_edit_bytes();
// Characters of the buffer, from its start, handed on so far.
gint textcopy_copied();

// The buffer's whole text taken at once, in slices of about a million characters, each handed
// to take before the next is taken; take returns false to stop. Every character is kept, the
// hidden ones too; with objects, an image or a widget in the text is U+FFFC, as in the copy
// above, so that offsets stay the buffer's own.
void textcopy_slices(GtkTextBuffer *buffer, bool objects,
                     const std::function<bool(GCharPtr)> &take);
