// The menu bar, built from one item table, and the items whose sensitivity follows the document.
#pragma once

#include <gtk/gtk.h>

GtkWidget *create_menu_bar(GtkWidget *window);
// The item widget at a path without mnemonic underscores, such as "/Options/Word Wrap".
GtkWidget *menu_get_item(const gchar *path);
void menu_sensitivity_from_modified_flag(gboolean is_text_modified);
void menu_sensitivity_from_selection_bound(gboolean is_bound_exist);
// Paste follows whether the clipboard holds text; ignores its arguments.
void menu_sensitivity_from_clipboard();
// Find Next and Find Previous, once a search has been accepted.
void menu_sensitivity_from_search();
gint menu_find_next_enabled();
// The item factory's translate function; the string belongs to the catalogue.
gchar *menu_translate(const gchar *path, gpointer data);
