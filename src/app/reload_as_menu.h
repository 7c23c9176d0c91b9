// SPDX-License-Identifier: GPL-2.0-or-later
// File -> Reload As: the character codings of the Open dialog, the one the document is read
// in checked. Choosing one reads the file again in it, as File -> Reload does.
#pragma once

#include <gtk/gtk.h>

// Gives item its submenu when file_menu is first shown, and checks the coding in use each
// time it is shown.
void reload_as_menu_init(GtkWidget *file_menu, GtkWidget *item);
