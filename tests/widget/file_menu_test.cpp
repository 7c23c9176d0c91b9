// SPDX-License-Identifier: GPL-2.0-or-later
// File -> Reload and File -> Recent Files on the real main window, beside the File menu's
// other items, which keep their labels, mnemonics and accelerators.
#include "app/commands.h"
#include "base/gptr.h"
#include "base/menu_items.h"
#include "support/chooser_env.h"
#include "support/editor_fixture.h"
#include "support/files.h"

#include <gdk/gdkkeysyms.h>
#include <glib/gstdio.h>
#include <vector>

namespace {

// The list of recent files goes into a folder of this test.
const bool data_home_private = keep_chooser_files_private();

using Strings = std::vector<std::string>;

class FileMenuTest : public EditorTest {
  protected:
    static std::string path(const std::string &name) { return temp_dir() + "/" + name; }

    static GtkWidget *file_menu() {
        return gtk_menu_item_get_submenu(GTK_MENU_ITEM(menu_get_item("/File")));
    }

    // Opens the File menu with its mnemonic, as a user would, and closes it again.
    static void show_file_menu() {
        send_key(GDK_f, GDK_MOD1_MASK);
        flush();
        gtk_menu_shell_deactivate(GTK_MENU_SHELL(file_menu()));
        flush();
    }

    // The item of the Recent Files submenu labelled name, or null.
    static GtkWidget *recent_item(const std::string &name) {
        GtkWidget *submenu =
            gtk_menu_item_get_submenu(GTK_MENU_ITEM(menu_get_item("/File/Recent Files")));
        if (!submenu)
            return nullptr;
        GtkWidget *found = nullptr;
        GList *children = gtk_container_get_children(GTK_CONTAINER(submenu));
        for (GList *l = children; l && !found; l = l->next) {
            const gchar *label = gtk_menu_item_get_label(GTK_MENU_ITEM(l->data));
            if (gtk_widget_get_visible(GTK_WIDGET(l->data)) && label && name == label)
                found = GTK_WIDGET(l->data);
        }
        g_list_free(children);
        return found;
    }

    // Chooses the item labelled name as a click does: the item is selected, the menu closes,
    // then the item is activated (the chooser tells which item was chosen by the selection).
    static void choose_recent(const std::string &name) {
        GtkWidget *item = recent_item(name);
        ASSERT_TRUE(item);
        GtkMenuShell *submenu = GTK_MENU_SHELL(gtk_widget_get_parent(item));
        gtk_menu_shell_select_item(submenu, item);
        gtk_menu_shell_activate_item(submenu, item, TRUE);
    }
};

gboolean is_closure(GtkAccelKey *, GClosure *closure, gpointer data) {
    return closure == data;
}

// " KEY" for each accelerator of item.
std::string accelerators_of(GtkWidget *item) {
    std::string out;
    GList *closures = gtk_widget_list_accel_closures(item);
    for (GList *l = closures; l; l = l->next) {
        GtkAccelGroup *group = gtk_accel_group_from_accel_closure(static_cast<GClosure *>(l->data));
        GtkAccelKey *key = group ? gtk_accel_group_find(group, is_closure, l->data) : nullptr;
        if (key && key->accel_key) {
            GCharPtr name(gtk_accelerator_name(key->accel_key, key->accel_mods));
            out += std::string(" ") + name.get();
        }
    }
    g_list_free(closures);
    return out;
}

// Each item as its label and accelerators, separators as "---".
Strings file_menu_items(GtkWidget *menu) {
    Strings items;
    GList *children = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList *l = children; l; l = l->next) {
        GtkWidget *child = gtk_bin_get_child(GTK_BIN(l->data));
        if (GTK_IS_LABEL(child))
            items.push_back(gtk_label_get_label(GTK_LABEL(child)) +
                            accelerators_of(GTK_WIDGET(l->data)));
        else
            items.push_back("---");
    }
    g_list_free(children);
    return items;
}

TEST_F(FileMenuTest, ItemsMnemonicsAndAccelerators) {
    EXPECT_EQ(file_menu_items(file_menu()),
              (Strings{"_New <Primary>n", "_Open... <Primary>o", "Recent _Files",
                       "_Save <Primary>s", "Save _As... <Primary><Shift>s", "_Reload", "---",
                       "Print Pre_view <Primary><Shift>p", "_Print... <Primary>p", "---",
                       "_Quit <Primary>q"}));
}

// Reload reads the file again as one step that Undo takes back, asking first only when the
// document has changes; it is there only while the document has a file.
TEST_F(FileMenuTest, ReloadReadsTheFileAgain) {
    EXPECT_FALSE(item_sensitive("/File/Reload")) << "untitled";
    write_file(path("reload.txt"), "one\n");
    ASSERT_TRUE(open_document(path("reload.txt")));
    EXPECT_TRUE(item_sensitive("/File/Reload"));

    write_file(path("reload.txt"), "two\n");
    on_file_reload(); // not modified: no question
    EXPECT_EQ(text(), "two\n");
    EXPECT_EQ(title(), "reload.txt");
    send_key(GDK_z, GDK_CONTROL_MASK);
    EXPECT_EQ(text(), "one\n");

    write_file(path("reload.txt"), "three\n");
    type_text("x");
    const std::string changed = text();
    auto question = answer_next_dialog(GTK_RESPONSE_CANCEL);
    on_file_reload();
    EXPECT_EQ(question->text, "Reload 'reload.txt' from its file? The changes in this window "
                              "would be replaced; Undo brings them back.");
    EXPECT_EQ(question->buttons, (std::vector<std::string>{"_Cancel", "_Reload"}));
    EXPECT_EQ(text(), changed);
    // Enter answers Reload, which loses nothing.
    answer_next_dialog(GTK_RESPONSE_NONE,
                       [](GtkDialog *d) { send_key_to(GTK_WIDGET(d), GDK_Return); });
    on_file_reload();
    EXPECT_EQ(text(), "three\n");
    EXPECT_FALSE(gtk_text_buffer_get_modified(buffer()));
    send_key(GDK_z, GDK_CONTROL_MASK);
    EXPECT_EQ(text(), changed);

    ASSERT_EQ(g_unlink(path("reload.txt").c_str()), 0);
    on_file_reload(); // the file is gone: nothing is read
    EXPECT_EQ(text(), changed);
    EXPECT_EQ(title(), "*(reload.txt)");
    EXPECT_FALSE(item_sensitive("/File/Reload"));
}

// The submenu appears with the File menu and lists the files opened; choosing one opens it as
// File -> Open does, after the save-changes question.
TEST_F(FileMenuTest, RecentFilesOpensTheChosenFile) {
    write_file(path("first.txt"), "first\n");
    write_file(path("second.txt"), "second\n");
    ASSERT_TRUE(open_document(path("first.txt")));
    ASSERT_TRUE(open_document(path("second.txt")));
    ASSERT_TRUE(run_until(
        [&] { return recent_list_has(path("first.txt")) && recent_list_has(path("second.txt")); }));
    show_file_menu();
    ASSERT_TRUE(run_until([&] { return recent_item("first.txt") && recent_item("second.txt"); }));

    type_text("x");
    answer_next_dialog(GTK_RESPONSE_CANCEL);
    choose_recent("first.txt");
    EXPECT_EQ(title(), "*second.txt");

    answer_next_dialog(GTK_RESPONSE_NO);
    choose_recent("first.txt");
    EXPECT_EQ(title(), "first.txt");
    EXPECT_EQ(text(), "first\n");
    EXPECT_EQ(pending_answers(), 0u);
}

} // namespace
