// SPDX-License-Identifier: GPL-2.0-or-later
// The menu items other modules ask about: lookup by path and the items whose sensitivity
// follows the document, the selection, the clipboard and the first accepted search.
#pragma once

#include <gtk/gtk.h>

// Takes the item factory of the menu bar once its items exist, and remembers Save, Cut,
// Copy, Paste and Delete.
void menu_items_init(GtkItemFactory *factory);
// The item widget at a path without mnemonic underscores, such as "/Options/Word Wrap".
GtkWidget *menu_get_item(const gchar *path);
// A check item's state, such as "/Options/Word Wrap": 1 when it is checked, else 0.
gint menu_check_item_get_active(const gchar *path);
// Checks the item when active is non-zero; a change runs the item's command.
void menu_check_item_set_active(const gchar *path, gint active);
void menu_sensitivity_from_modified_flag(gboolean is_text_modified);
void menu_sensitivity_from_selection_bound(gboolean is_bound_exist);
// Paste follows whether the clipboard holds text; ignores its arguments.
void menu_sensitivity_from_clipboard();
// Find Next and Find Previous, once a search has been accepted.
void menu_sensitivity_from_search();
gint menu_find_next_enabled();
