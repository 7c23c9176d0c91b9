// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/recent_menu.h"

#include "app/commands.h"
#include "app/document.h"
#include "base/gptr.h"

#include <string>

namespace {

// Builds a submenu of recent files on demand and opens the file picked from it. The init call only
// connects a handler to the parent menu's show signal; that handler disconnects itself, then
// attaches the submenu. A pick is turned from URI to path and opened through the document
// functions.
constexpr gint RECENT_LIMIT = 10;

struct RecentMenuState {
    gulong show_handler = 0;
};
RecentMenuState recent;

void cb_item_activated(GtkRecentChooser *chooser, gpointer) {
    GCharPtr uri(gtk_recent_chooser_get_current_uri(chooser));
    GCharPtr path(uri ? g_filename_from_uri(uri.get(), nullptr, nullptr) : nullptr);
    // Null when there is no current URI or it does not convert to a local file name.
    if (!path)
        return;
    std::string chosen(path.get());
    // The path is captured by value, so the callback does not depend on this handler's locals if
    // it runs later. The modification check sits inside to judge the document as it is then; a
    // nonzero result opens nothing.
    document_when_whole([chosen] {
        if (check_text_modification() == 0)
            document_open(document_info_for_path(chosen.c_str()));
    });
}

// Text files, and whatever this program recorded (a text it opened need not be named so).
GtkRecentFilter *create_filter() {
    GtkRecentFilter *filter = gtk_recent_filter_new();
    gtk_recent_filter_add_mime_type(filter, "text/plain");
    gtk_recent_filter_add_application(filter, g_get_application_name());
    return filter;
}

GtkWidget *create_recent_menu() {
    GtkWidget *menu = gtk_recent_chooser_menu_new_for_manager(gtk_recent_manager_get_default());
    GtkRecentChooser *chooser = GTK_RECENT_CHOOSER(menu);
    gtk_recent_chooser_set_local_only(chooser, TRUE);
    gtk_recent_chooser_set_show_not_found(chooser, FALSE);
    gtk_recent_chooser_set_show_tips(chooser, TRUE); // the whole path
    gtk_recent_chooser_set_sort_type(chooser, GTK_RECENT_SORT_MRU);
    gtk_recent_chooser_set_limit(chooser, RECENT_LIMIT);
    gtk_recent_chooser_add_filter(chooser, create_filter());
    g_signal_connect(menu, "item-activated", G_CALLBACK(cb_item_activated), nullptr);
    return menu;
}

void cb_file_menu_show(GtkWidget *file_menu, gpointer item) {
    // Without this, each later showing would build and attach another submenu.
    g_signal_handler_disconnect(file_menu, recent.show_handler);
    recent.show_handler = 0;
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), create_recent_menu());
}

} // namespace

void recent_menu_init(GtkWidget *file_menu, GtkWidget *item) {
    g_return_if_fail(GTK_IS_MENU(file_menu) && GTK_IS_MENU_ITEM(item));
    recent.show_handler = g_signal_connect(file_menu, "show", G_CALLBACK(cb_file_menu_show), item);
}
