// SPDX-License-Identifier: GPL-2.0-or-later
// Text piped to standard input: read in the main loop to its end, then the document, or, when
// the user has changed the document by then, offered in a bar until answered.
#pragma once

#include <glib.h>

// Runs once piped text has become the document.
using PipedShown = void (*)();

// Reads fd (standard input for the program) to its end, or to limit bytes: an input or a text
// of limit bytes or more is refused with a message. When the input ends, its text becomes the
// document (shown then runs, when given), unless the document was changed or another opened
// meanwhile: then the bar offers to insert the text at the cursor or to discard it. One
// reading at a time. pipe_name names, as shown, the pipe named on the command line that fd
// reads; null for standard input.
void piped_input_start(int fd, gsize limit, PipedShown shown, const gchar *pipe_name = nullptr);
// Before the program quits: 0 to go on, -1 when piped text that has not been inserted (offered
// in the bar, or still being read) is to be kept.
gint piped_input_before_quit();
