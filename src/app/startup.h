// SPDX-License-Identifier: GPL-2.0-or-later
// The start-up steps that follow the command line, in the order main runs them.
#pragma once

#include "app/config.h"

#include <glib.h>

// The main window with the saved settings applied, shown, with its editing features
// attached: everything between the command line and the first document.
void startup_create_window();
// Match highlighting, undo and drag and drop on the main view.
void startup_attach_features();
// The file of pub->fi or, when there is no path and read_stdin holds, standard input, read
// in the main loop and shown when it ends (offered in a bar if the user has changed the
// document by then). The cursor then goes to a line (1-based, 0 for none) and column
// (1-based).
void startup_load_document(bool read_stdin, gint line, gint column);
// Cursor to a 1-based line and column (0 or 1 for the start), scrolled into view. A line
// beyond the end means the last, a negative one too.
void startup_jump_to_line(gint line, gint column);
