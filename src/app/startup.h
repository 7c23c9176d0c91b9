// The start-up steps that follow the command line, in the order main runs them.
#pragma once

#include "app/config.h"

// The main window with the saved settings applied, shown, with its editing features
// attached: everything between the command line and the first document.
void startup_create_window();
// Window size, font, Word Wrap, Line Numbers, tab stops, Auto Indent.
void startup_apply_config(const ConfigValues *values);
// Match highlighting, undo and drag and drop on the main view.
void startup_attach_features();
// The file of pub->fi, or piped standard input when there is no path.
void startup_load_document();
// Cursor to the start of a 1-based line, scrolled into view.
void startup_jump_to_line(gint line);
// All of standard input when data waits within 0.1 s (caller frees), else null.
gchar *gedit_utils_get_stdin();
