// SPDX-License-Identifier: GPL-2.0-or-later
// The bare GTK+ 2 program the start-up benchmark compares vellit with: a window with a menu
// bar (five menus of stock items) over a text view in a scrolled window, titled like vellit's
// empty document.
#include <gtk/gtk.h>
#include <initializer_list>

namespace {

void stock_menu(GtkWidget *bar, const char *label, std::initializer_list<const char *> ids) {
    GtkWidget *menu = gtk_menu_new();
    for (const char *id : ids)
        gtk_menu_shell_append(GTK_MENU_SHELL(menu),
                              gtk_image_menu_item_new_from_stock(id, nullptr));
    GtkWidget *item = gtk_menu_item_new_with_mnemonic(label);
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), menu);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), item);
}

} // namespace

int main(int argc, char **argv) {
    gtk_init(&argc, &argv);
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 600, 400);
    g_signal_connect(window, "delete-event", G_CALLBACK(gtk_main_quit), nullptr);
    GtkWidget *vbox = gtk_vbox_new(FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), vbox);

    GtkWidget *bar = gtk_menu_bar_new();
    stock_menu(bar, "_File",
               {GTK_STOCK_NEW, GTK_STOCK_OPEN, GTK_STOCK_SAVE, GTK_STOCK_SAVE_AS,
                GTK_STOCK_PRINT_PREVIEW, GTK_STOCK_PRINT, GTK_STOCK_QUIT});
    stock_menu(bar, "_Edit",
               {GTK_STOCK_UNDO, GTK_STOCK_REDO, GTK_STOCK_CUT, GTK_STOCK_COPY, GTK_STOCK_PASTE,
                GTK_STOCK_DELETE});
    stock_menu(bar, "_Search", {GTK_STOCK_FIND, GTK_STOCK_FIND_AND_REPLACE, GTK_STOCK_JUMP_TO});
    stock_menu(bar, "_Options", {GTK_STOCK_SELECT_FONT});
    stock_menu(bar, "_Help", {GTK_STOCK_ABOUT});
    gtk_box_pack_start(GTK_BOX(vbox), bar, FALSE, FALSE, 0);

    GtkWidget *sw = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(sw), GTK_POLICY_AUTOMATIC,
                                   GTK_POLICY_ALWAYS);
    gtk_box_pack_start(GTK_BOX(vbox), sw, TRUE, TRUE, 0);
    GtkWidget *view = gtk_text_view_new();
    gtk_container_add(GTK_CONTAINER(sw), view);
    if (argc > 1) { // the file-open benchmark hands a file to show
        gchar *contents = nullptr;
        gsize length = 0;
        if (g_file_get_contents(argv[1], &contents, &length, nullptr))
            gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), contents,
                                     gssize(length));
        g_free(contents);
    }
    gtk_window_set_title(GTK_WINDOW(window), argc > 1 ? argv[1] : "(Untitled)");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
