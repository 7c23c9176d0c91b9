// SPDX-License-Identifier: GPL-2.0-or-later
// File -> Reload, File -> Reload As and File -> Recent Files on the real main window, beside
// the File menu's other items, which keep their labels, mnemonics and accelerators.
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

    static GtkWidget *reload_as_menu() {
        return gtk_menu_item_get_submenu(GTK_MENU_ITEM(menu_get_item("/File/Reload As")));
    }

    // The Reload As items as their labels, the checked one marked with "*".
    static Strings reload_as_items() {
        Strings items;
        GList *children = gtk_container_get_children(GTK_CONTAINER(reload_as_menu()));
        for (GList *l = children; l; l = l->next) {
            GtkCheckMenuItem *item = GTK_CHECK_MENU_ITEM(l->data);
            items.push_back(std::string(gtk_check_menu_item_get_active(item) ? "*" : "") +
                            gtk_menu_item_get_label(GTK_MENU_ITEM(item)));
        }
        g_list_free(children);
        return items;
    }

    // Chooses the Reload As item at index as a click does.
    static void choose_reload_as(guint index) {
        GtkMenuShell *submenu = GTK_MENU_SHELL(reload_as_menu());
        GList *children = gtk_container_get_children(GTK_CONTAINER(submenu));
        GtkWidget *item = GTK_WIDGET(g_list_nth_data(children, index));
        g_list_free(children);
        ASSERT_TRUE(item);
        gtk_menu_shell_select_item(submenu, item);
        gtk_menu_shell_activate_item(submenu, item, TRUE);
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
                       "_Save <Primary>s", "Save _As... <Primary><Shift>s", "_Reload", "Re_load As",
                       "---", "Print Pre_view <Primary><Shift>p", "_Print... <Primary>p", "---",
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
    // Each shown before the next one replaces it, which would drop its use.
    ASSERT_TRUE(open_document(path("first.txt")));
    ASSERT_TRUE(run_until([&] { return recent_list_has(path("first.txt")); }));
    ASSERT_TRUE(open_document(path("second.txt")));
    ASSERT_TRUE(run_until([&] { return recent_list_has(path("second.txt")); }));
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

// Reload As lists the Open dialog's codings with the one in use checked, and reads the file
// again in the one chosen, as one step that Undo takes back; a modified document is asked
// about first, as Reload asks. A set typed in Other Codeset is named by that item.
TEST_F(FileMenuTest, ReloadAsReadsTheFileInAnotherCoding) {
    // KOI8-R for "Привет", which the locale's row reads as ISO-8859-15.
    write_file(path("reload-as.txt"), "\xF0\xD2\xC9\xD7\xC5\xD4\n");
    ASSERT_TRUE(open_document(path("reload-as.txt")));
    EXPECT_EQ(text(), "ðÒÉ×ÅÔ\n");
    show_file_menu();
    EXPECT_TRUE(item_sensitive("/File/Reload As"));
    EXPECT_EQ(reload_as_items(), (Strings{"Current Locale (UTF-8)", "UTF-8", "ISO-8859-1",
                                          "*ISO-8859-15", "CP1252", "Other Codeset..."}));

    type_text("x");
    const std::string changed = text();
    answer_next_dialog(GTK_RESPONSE_NONE, [](GtkDialog *d) {
        GtkWidget *entry = gtk_window_get_focus(GTK_WINDOW(d));
        ASSERT_TRUE(GTK_IS_ENTRY(entry));
        gtk_entry_set_text(GTK_ENTRY(entry), "KOI8-R");
        gtk_dialog_response(d, GTK_RESPONSE_OK);
    });
    auto question = answer_next_dialog(GTK_RESPONSE_ACCEPT);
    choose_reload_as(5);
    EXPECT_EQ(question->text, "Reload 'reload-as.txt' from its file? The changes in this window "
                              "would be replaced; Undo brings them back.");
    EXPECT_EQ(question->buttons, (std::vector<std::string>{"_Cancel", "_Reload"}));
    EXPECT_EQ(text(), "Привет\n");
    EXPECT_FALSE(gtk_text_buffer_get_modified(buffer()));
    EXPECT_STREQ(pub->fi->charset, "KOI8-R");
    EXPECT_EQ(pub->fi->forced, 1);
    show_file_menu();
    EXPECT_EQ(reload_as_items(), (Strings{"Current Locale (UTF-8)", "UTF-8", "ISO-8859-1",
                                          "ISO-8859-15", "CP1252", "*Other Codeset (KOI8-R)"}));
    send_key(GDK_z, GDK_CONTROL_MASK);
    EXPECT_EQ(text(), changed);

    // Cancelled, the text and its coding stay; the marks show the coding in use again.
    answer_next_dialog(GTK_RESPONSE_CANCEL);
    choose_reload_as(4);
    EXPECT_EQ(text(), changed);
    EXPECT_STREQ(pub->fi->charset, "KOI8-R");
    EXPECT_EQ(reload_as_items()[5], "*Other Codeset (KOI8-R)");
    EXPECT_EQ(reload_as_items()[4], "CP1252");
    EXPECT_EQ(pending_answers(), 0u);

    // The coding chosen is the file's from now on, as detected ones are: not forced on others.
    gtk_text_buffer_set_modified(buffer(), FALSE);
    write_file(path("reload-as-other.txt"), "\xF0\xD2\xC9\xD7\xC5\xD4\n");
    ASSERT_TRUE(open_document(path("reload-as.txt")));
    EXPECT_EQ(text(), "Привет\n");
    EXPECT_EQ(pub->fi->forced, 0);
    ASSERT_TRUE(open_document(path("reload-as-other.txt")));
    EXPECT_EQ(text(), "ðÒÉ×ÅÔ\n");
}

} // namespace
