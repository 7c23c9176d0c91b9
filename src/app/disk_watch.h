// SPDX-License-Identifier: GPL-2.0-or-later
// Another program's changes to the open file: looked for when the main window gains the focus
// and before each save.
#pragma once

#include <gtk/gtk.h>

// Looks at the file whenever window gains the focus.
void disk_watch_init(GtkWidget *window);
// The look at focus-in: offers to reload a changed file (once per change) and refreshes the
// title of one that has gone.
void disk_watch_check();
// Before Save: 0 to go on, -1 when the file changed since it was read or written and the user
// would rather not overwrite it.
gint disk_watch_before_save();
