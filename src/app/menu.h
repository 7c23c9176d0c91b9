// SPDX-License-Identifier: GPL-2.0-or-later
// The menu bar, built from one item table, with the accelerators added beside it.
#pragma once

#include <gtk/gtk.h>

GtkWidget *create_menu_bar(GtkWidget *window);
// The item factory's translate function; the string belongs to the catalogue.
gchar *menu_translate(const gchar *path, gpointer data);
