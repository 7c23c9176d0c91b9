// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/reload_as_menu.h"

#include "app/commands.h"
#include "app/document.h"
#include "base/state.h"
#include "file/coding_list.h"

#include <vector>

namespace {

// The items of the coding list, then Other Codeset; the check marks follow the document.
struct ReloadAsState {
    GtkWidget *item = nullptr;
    std::vector<GtkWidget *> codings;
    bool checking = false; // setting the marks, which activates the items
};
ReloadAsState reload_as;

// The coding in use: its entry of the list, or Other Codeset naming it.
void check_coding_in_use() {
    const gchar *charset = pub->fi->charset;
    const gint other = get_charset_table()->num;
    const gint in_use = charset ? coding_list_find(charset) : -1;
    reload_as.checking = true;
    for (gint i = 0; i <= other; i++)
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(reload_as.codings[gsize(i)]),
                                       i == in_use);
    GCharPtr label = coding_list_other_label(in_use == other ? charset : nullptr);
    gtk_menu_item_set_label(GTK_MENU_ITEM(reload_as.codings[gsize(other)]), label.get());
    reload_as.checking = false;
}

void reload_in(gint i) {
    const CharsetTable *table = get_charset_table();
    if (i < table->num) {
        // As a listed entry of the Open dialog, it leaves the forced flag as it is.
        on_file_reload_as(table->charset[i], pub->fi->forced);
    } else {
        const gchar *charset = pub->fi->charset;
        const bool listed = !charset || coding_list_find(charset) < table->num;
        if (GCharPtr name = run_dialog_other_codeset(pub->mw->window, listed ? nullptr : charset))
            on_file_reload_as(name.get(), 1);
    }
    check_coding_in_use();
}

void cb_coding_activate(GtkMenuItem *, gpointer index) {
    if (reload_as.checking)
        return;
    // The file is read again whole: a text still going in is waited for.
    document_when_whole([i = GPOINTER_TO_INT(index)] { reload_in(i); });
}

GtkWidget *create_coding_item(const gchar *label, gint index) {
    GtkWidget *item = gtk_check_menu_item_new_with_label(label);
    gtk_check_menu_item_set_draw_as_radio(GTK_CHECK_MENU_ITEM(item), TRUE);
    g_signal_connect(item, "activate", G_CALLBACK(cb_coding_activate), GINT_TO_POINTER(index));
    reload_as.codings.push_back(item);
    return item;
}

GtkWidget *create_reload_as_menu() {
    GtkWidget *menu = gtk_menu_new();
    const CharsetTable *table = get_charset_table();
    for (gint i = 0; i < table->num; i++)
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), create_coding_item(table->label[i], i));
    GCharPtr other = coding_list_other_label(nullptr);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), create_coding_item(other.get(), table->num));
    gtk_widget_show_all(menu);
    return menu;
}

void cb_file_menu_show(GtkWidget *, gpointer) {
    if (reload_as.codings.empty())
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(reload_as.item), create_reload_as_menu());
    check_coding_in_use();
}

} // namespace

void reload_as_menu_init(GtkWidget *file_menu, GtkWidget *item) {
    g_return_if_fail(GTK_IS_MENU(file_menu) && GTK_IS_MENU_ITEM(item));
    reload_as.item = item;
    g_signal_connect(file_menu, "show", G_CALLBACK(cb_file_menu_show), nullptr);
}
