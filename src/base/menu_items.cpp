// SPDX-License-Identifier: GPL-2.0-or-later
#include "base/menu_items.h"

namespace {

// Filled once by menu_items_init and then used without a null check by the sensitivity functions,
// so that call has to come before them. The widgets are borrowed: no reference is taken here.
struct MenuItemsState {
    GtkItemFactory *factory = nullptr;
    GtkWidget *save = nullptr;
    GtkWidget *cut = nullptr;
    GtkWidget *copy = nullptr;
    GtkWidget *paste = nullptr;
    GtkWidget *del = nullptr;
    // Goes from 0 to 1 in menu_sensitivity_from_search and is not set back here.
    gint find_next_enabled = 0;
};
MenuItemsState items;

} // namespace

void menu_items_init(GtkItemFactory *factory) {
    g_return_if_fail(factory != nullptr);
    // Stored before the lookups below, since menu_get_item reads it and returns null while it is
    // unset.
    items.factory = factory;
    items.save = menu_get_item("/File/Save");
    items.cut = menu_get_item("/Edit/Cut");
    items.copy = menu_get_item("/Edit/Copy");
    items.paste = menu_get_item("/Edit/Paste");
    items.del = menu_get_item("/Edit/Delete");
}

GtkWidget *menu_get_item(const gchar *path) {
    g_return_val_if_fail(items.factory != nullptr, nullptr);
    return gtk_item_factory_get_item(items.factory, path);
}

gint menu_check_item_get_active(const gchar *path) {
    return gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(menu_get_item(path))) ? 1 : 0;
}

void menu_check_item_set_active(const gchar *path, gint active) {
    // Any non-zero value checks the item: 2 is passed on as TRUE.
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(menu_get_item(path)), active != 0);
}

void menu_sensitivity_from_modified_flag(gboolean is_text_modified) {
    gtk_widget_set_sensitive(items.save, is_text_modified);
}

void menu_sensitivity_from_selection_bound(gboolean is_bound_exist) {
    gtk_widget_set_sensitive(items.cut, is_bound_exist);
    gtk_widget_set_sensitive(items.copy, is_bound_exist);
    // Paste is left out, as it depends on the clipboard and not on the selection.
    gtk_widget_set_sensitive(items.del, is_bound_exist);
}

void menu_sensitivity_from_clipboard() {
    GtkClipboard *clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    // The wait runs the main loop until the clipboard's owner replies, so other handlers may run
    // before Paste changes.
    gtk_widget_set_sensitive(items.paste, gtk_clipboard_wait_is_text_available(clipboard));
}

void menu_sensitivity_from_search() {
    gtk_widget_set_sensitive(menu_get_item("/Search/Find Next"), TRUE);
    gtk_widget_set_sensitive(menu_get_item("/Search/Find Previous"), TRUE);
    items.find_next_enabled = 1;
}

gint menu_find_next_enabled() {
    return items.find_next_enabled;
}
