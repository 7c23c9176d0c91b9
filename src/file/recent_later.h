// SPDX-License-Identifier: GPL-2.0-or-later
// A file opened or saved goes to the recent files once the view has shown the document: the
// list is read whole on its first use, which would hold up the first screen.
#pragma once

#include <gtk/gtk.h>

// Adds the file at path for the document current now; dropped when another document becomes
// current first. A list that cannot be written is told once, in the window's notices.
void recent_later_add(GtkWidget *view, const gchar *path);
