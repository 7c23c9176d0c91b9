// SPDX-License-Identifier: GPL-2.0-or-later
// GtkItemFactory is deprecated in later toolkits but is the menu builder of GTK+ 2.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include "app/menu.h"

#include "app/commands.h"
#include "app/document.h"
#include "app/option_commands.h"
#include "app/recent_menu.h"
#include "app/reload_as_menu.h"
#include "app/search_commands.h"
#include "base/i18n.h"
#include "base/menu_items.h"

#include <gdk/gdkkeysyms.h>
#include <iterator>

namespace {

// Item-factory callbacks receive (data, action, widget); the commands ignore them.
template <auto Command> void item_cb(gpointer, guint, GtkWidget *) {
    Command();
}
// A command that acts on the whole text waits while a document's text is still going in.
template <auto Command> void whole_cb(gpointer, guint, GtkWidget *) {
    document_when_whole([] { Command(); });
}
void quit_cb(gpointer, guint, GtkWidget *) {
    on_file_quit();
}

struct MenuEntry {
    const char *path;
    const char *accelerator;
    void (*callback)(gpointer, guint, GtkWidget *);
    const char *item_type;
    const char *stock;
};

constexpr MenuEntry menu_entries[] = {
    // TRANSLATORS: A menu path, translated whole: the part after the last "/" is the
    // item's label with "_" before its mnemonic key; the part before it names the menu
    // and must read exactly like that menu's own translation without its "_" (here "/File"
    // as in "/_File"). No two items of one menu, and no two menus, may share a mnemonic.
    {N_("/_File"), nullptr, nullptr, "<Branch>", nullptr},
    // TRANSLATORS: Menu path; its "/File" part reads like the "/File" menu without "_".
    {N_("/File/_New"), "<control>N", item_cb<on_file_new>, "<StockItem>", GTK_STOCK_NEW},
    // TRANSLATORS: Menu path; its "/File" part reads like the "/File" menu without "_".
    {N_("/File/_Open..."), "<control>O", whole_cb<on_file_open>, "<StockItem>", GTK_STOCK_OPEN},
    // TRANSLATORS: Menu path; its "/File" part reads like the "/File" menu without "_". The
    // submenu lists the recently used files.
    {N_("/File/Recent _Files"), nullptr, nullptr, nullptr, nullptr},
    // TRANSLATORS: Menu path; its "/File" part reads like the "/File" menu without "_".
    {N_("/File/_Save"), "<control>S", whole_cb<on_file_save>, "<StockItem>", GTK_STOCK_SAVE},
    // TRANSLATORS: Menu path; its "/File" part reads like the "/File" menu without "_".
    {N_("/File/Save _As..."), "<shift><control>S", whole_cb<on_file_save_as>, "<StockItem>",
     GTK_STOCK_SAVE_AS},
    // TRANSLATORS: Menu path; its "/File" part reads like the "/File" menu without "_". It
    // reads the document again from its file.
    {N_("/File/_Reload"), nullptr, whole_cb<on_file_reload>, "<StockItem>", GTK_STOCK_REFRESH},
    // TRANSLATORS: Menu path; its "/File" part reads like the "/File" menu without "_". The
    // submenu lists the character codings of the Open dialog: choosing one reads the document
    // again from its file in that coding.
    {N_("/File/Re_load As"), nullptr, nullptr, nullptr, nullptr},
    {"/File/---", nullptr, nullptr, "<Separator>", nullptr},
    // TRANSLATORS: Menu path; its "/File" part reads like the "/File" menu without "_".
    {N_("/File/Print Pre_view"), "<shift><control>P", whole_cb<on_file_print_preview>,
     "<StockItem>", GTK_STOCK_PRINT_PREVIEW},
    // TRANSLATORS: Menu path; its "/File" part reads like the "/File" menu without "_".
    {N_("/File/_Print..."), "<control>P", whole_cb<on_file_print>, "<StockItem>", GTK_STOCK_PRINT},
    {"/File/---", nullptr, nullptr, "<Separator>", nullptr},
    // TRANSLATORS: Menu path; its "/File" part reads like the "/File" menu without "_".
    {N_("/File/_Quit"), "<control>Q", quit_cb, "<StockItem>", GTK_STOCK_QUIT},
    // TRANSLATORS: A menu of the menu bar, with its leading "/" and "_" before its mnemonic.
    {N_("/_Edit"), nullptr, nullptr, "<Branch>", nullptr},
    // TRANSLATORS: Menu path; its "/Edit" part reads like the "/Edit" menu without "_".
    {N_("/Edit/_Undo"), "<control>Z", item_cb<on_edit_undo>, "<StockItem>", GTK_STOCK_UNDO},
    // TRANSLATORS: Menu path; its "/Edit" part reads like the "/Edit" menu without "_".
    {N_("/Edit/_Redo"), "<shift><control>Z", item_cb<on_edit_redo>, "<StockItem>", GTK_STOCK_REDO},
    {"/Edit/---", nullptr, nullptr, "<Separator>", nullptr},
    // TRANSLATORS: Menu path; its "/Edit" part reads like the "/Edit" menu without "_".
    {N_("/Edit/Cu_t"), "<control>X", item_cb<on_edit_cut>, "<StockItem>", GTK_STOCK_CUT},
    // TRANSLATORS: Menu path; its "/Edit" part reads like the "/Edit" menu without "_".
    {N_("/Edit/_Copy"), "<control>C", item_cb<on_edit_copy>, "<StockItem>", GTK_STOCK_COPY},
    // TRANSLATORS: Menu path; its "/Edit" part reads like the "/Edit" menu without "_".
    {N_("/Edit/_Paste"), "<control>V", item_cb<on_edit_paste>, "<StockItem>", GTK_STOCK_PASTE},
    // TRANSLATORS: Menu path; its "/Edit" part reads like the "/Edit" menu without "_".
    {N_("/Edit/_Delete"), nullptr, item_cb<on_edit_delete>, "<StockItem>", GTK_STOCK_DELETE},
    {"/Edit/---", nullptr, nullptr, "<Separator>", nullptr},
    // TRANSLATORS: Menu path; its "/Edit" part reads like the "/Edit" menu without "_".
    {N_("/Edit/Select _All"), "<control>A", whole_cb<on_edit_select_all>, nullptr, nullptr},
    // TRANSLATORS: A menu of the menu bar, with its leading "/" and "_" before its mnemonic.
    {N_("/_Search"), nullptr, nullptr, "<Branch>", nullptr},
    // TRANSLATORS: Menu path; its "/Search" part reads like the "/Search" menu without "_".
    {N_("/Search/_Find..."), "<control>F", whole_cb<on_search_find>, "<StockItem>", GTK_STOCK_FIND},
    // TRANSLATORS: Menu path; its "/Search" part reads like the "/Search" menu without "_".
    {N_("/Search/Find _Next"), "<control>G", whole_cb<on_search_find_next>, nullptr, nullptr},
    // TRANSLATORS: Menu path; its "/Search" part reads like the "/Search" menu without "_".
    {N_("/Search/Find _Previous"), "<shift><control>G", whole_cb<on_search_find_previous>, nullptr,
     nullptr},
    // TRANSLATORS: Menu path; its "/Search" part reads like the "/Search" menu without "_".
    {N_("/Search/_Replace..."), "<control>H", whole_cb<on_search_replace>, "<StockItem>",
     GTK_STOCK_FIND_AND_REPLACE},
    {"/Search/---", nullptr, nullptr, "<Separator>", nullptr},
    // TRANSLATORS: Menu path; its "/Search" part reads like the "/Search" menu without "_".
    {N_("/Search/_Jump To..."), "<control>J", whole_cb<on_search_jump_to>, "<StockItem>",
     GTK_STOCK_JUMP_TO},
    // TRANSLATORS: A menu of the menu bar, with its leading "/" and "_" before its mnemonic.
    {N_("/_Options"), nullptr, nullptr, "<Branch>", nullptr},
    // TRANSLATORS: Menu path; its "/Options" part reads like the "/Options" menu without "_".
    {N_("/Options/_Font..."), nullptr, item_cb<on_option_font>, "<StockItem>",
     GTK_STOCK_SELECT_FONT},
    // TRANSLATORS: Menu path; its "/Options" part reads like the "/Options" menu without "_".
    {N_("/Options/_Word Wrap"), nullptr, item_cb<on_option_word_wrap>, "<CheckItem>", nullptr},
    // TRANSLATORS: Menu path; its "/Options" part reads like the "/Options" menu without "_".
    {N_("/Options/_Line Numbers"), nullptr, item_cb<on_option_line_numbers>, "<CheckItem>",
     nullptr},
    {"/Options/---", nullptr, nullptr, "<Separator>", nullptr},
    // TRANSLATORS: Menu path; its "/Options" part reads like the "/Options" menu without "_".
    {N_("/Options/_Auto Indent"), nullptr, item_cb<on_option_auto_indent>, "<CheckItem>", nullptr},
    // TRANSLATORS: A menu of the menu bar, with its leading "/" and "_" before its mnemonic.
    {N_("/_Help"), nullptr, nullptr, "<Branch>", nullptr},
    // TRANSLATORS: Menu path; its "/Help" part reads like the "/Help" menu without "_".
    {N_("/Help/_About"), nullptr, item_cb<on_help_about>, "<StockItem>", GTK_STOCK_ABOUT},
};

void create_menu_items(GtkItemFactory *factory) {
    for (const MenuEntry &e : menu_entries) {
        // The item factory takes non-const strings but does not modify them.
        GtkItemFactoryEntry entry = {
            const_cast<gchar *>(e.path),
            const_cast<gchar *>(e.accelerator),
            reinterpret_cast<GtkItemFactoryCallback>(e.callback),
            0,
            const_cast<gchar *>(e.item_type),
            e.stock,
        };
        gtk_item_factory_create_item(factory, &entry, nullptr, 1);
    }
}

gboolean accel_close(GtkAccelGroup *, GObject *, guint, GdkModifierType) {
    on_file_close();
    return TRUE;
}

gboolean accel_always_on_top(GtkAccelGroup *, GObject *, guint, GdkModifierType) {
    on_option_always_on_top();
    return TRUE;
}

void add_item_accelerator(GtkAccelGroup *group, const gchar *path, guint key,
                          GdkModifierType mods) {
    gtk_widget_add_accelerator(menu_get_item(path), "activate", group, key, mods, GtkAccelFlags(0));
}

} // namespace

GtkWidget *create_menu_bar(GtkWidget *window) {
    GtkAccelGroup *group = gtk_accel_group_new();
    GtkItemFactory *factory = gtk_item_factory_new(GTK_TYPE_MENU_BAR, "<main>", group);
    gtk_item_factory_set_translate_func(factory, menu_translate, nullptr, nullptr);
    create_menu_items(factory);
    menu_items_init(factory);
    GtkWidget *file_menu = gtk_item_factory_get_widget(factory, "/File");
    recent_menu_init(file_menu, menu_get_item("/File/Recent Files"));
    reload_as_menu_init(file_menu, menu_get_item("/File/Reload As"));
    gtk_window_add_accel_group(GTK_WINDOW(window), group);
    g_object_unref(group);

    gtk_accel_group_connect(group, GDK_w, GDK_CONTROL_MASK, GtkAccelFlags(0),
                            g_cclosure_new(G_CALLBACK(accel_close), nullptr, nullptr));
    gtk_accel_group_connect(group, GDK_t, GDK_CONTROL_MASK, GtkAccelFlags(0),
                            g_cclosure_new(G_CALLBACK(accel_always_on_top), nullptr, nullptr));
    add_item_accelerator(group, "/Edit/Redo", GDK_y, GDK_CONTROL_MASK);
    add_item_accelerator(group, "/Search/Find Next", GDK_F3, GdkModifierType(0));
    add_item_accelerator(group, "/Search/Find Previous", GDK_F3, GDK_SHIFT_MASK);
    add_item_accelerator(group, "/Search/Replace...", GDK_r, GDK_CONTROL_MASK);

    gtk_widget_set_sensitive(menu_get_item("/Search/Find Next"), FALSE);
    gtk_widget_set_sensitive(menu_get_item("/Search/Find Previous"), FALSE);

    menu_sensitivity_from_selection_bound(FALSE);

    return gtk_item_factory_get_widget(factory, "<main>");
}

gchar *menu_translate(const gchar *path, gpointer) {
    // GtkTranslateFunc wants a non-const result; the factory does not free or modify it.
    return const_cast<gchar *>(gettext(path));
}
