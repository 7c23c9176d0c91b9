// SPDX-License-Identifier: GPL-2.0-or-later
// File -> Recent Files: the desktop's recently used text files, newest first. Choosing one
// opens it as File -> Open does.
#pragma once

#include <gtk/gtk.h>

// Gives item its submenu when file_menu is first shown, so that the desktop's list is read
// only once it may be wanted, not on the way to the first frame.
void recent_menu_init(GtkWidget *file_menu, GtkWidget *item);
