// SPDX-License-Identifier: GPL-2.0-or-later
// The file chooser keeps a list of recent files and its own settings; tests keep both out of
// the user's folders.
#pragma once

#include <string>

// Points XDG_DATA_HOME at a new temporary folder, removed when the program ends, and creates
// the chooser's settings folder (the chooser leaks a string when it has to create it). Call
// before GLib reads the environment, e.g. from a namespace-scope initializer.
bool keep_chooser_files_private();
// Whether the toolkit's list of recent files holds path. Safe before the list was ever read,
// where gtk_recent_manager_has_item is a critical warning.
bool recent_list_has(const std::string &path);
