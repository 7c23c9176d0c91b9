// SPDX-License-Identifier: GPL-2.0-or-later
// Another program's changes to the open file: looked for when the main window gains the focus
// and told in a bar above the text, and looked for again before each save.
#pragma once

#include <gtk/gtk.h>

// Looks at the file whenever window gains the focus.
void disk_watch_init(GtkWidget *window);
// The look at focus-in: a bar offers to reload a changed file (once per change) or tells that
// it has gone, and stays until answered or until the file is back as it was read; the title
// shows the file as it is.
void disk_watch_check();
// After the document changed its modified state, or was read, written or replaced: the bar
// goes when what it told no longer holds, and is a warning while the document is modified.
void disk_watch_refresh();
// Before Save: 0 to go on, -1 when the file changed since it was read or written and the user
// would rather not overwrite it.
gint disk_watch_before_save();
