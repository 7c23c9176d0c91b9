// SPDX-License-Identifier: GPL-2.0-or-later
// The File and Edit commands on the real main window: the save-changes question, Open,
// Save, Save As, Ctrl+W, Quit, the edit commands and the About box.
#include "app/commands.h"
#include "base/gptr.h"
#include "base/version.h"
#include "file/coding_list.h"
#include "file/lineend.h"
#include "file/selector.h"
#include "support/chooser_env.h"
#include "support/dialog_script.h"
#include "support/editor_fixture.h"
#include "support/files.h"
#include "support/fs_user.h"

#include <cstring>
#include <gdk/gdkkeysyms.h>
#include <glib/gstdio.h>

namespace {

// The initialiser is there for its call, which runs before any test starts, ahead of any window or
// file chooser.
const bool chooser_homes_set = keep_chooser_files_private();

// Commands that ask something block inside their dialog, so each test registers its answers before
// it calls the command. Answers are used up in the order they were registered: the first dialog to
// open takes the first one. The SeenDialog that comes back is checked after the command has
// returned.
class CommandsTest : public EditorTest {
  protected:
    // Runs Quit inside a main loop, as the menu does; TRUE when the quit was cancelled.
    static gboolean quit_in_main_loop() {
        gboolean cancelled = FALSE;
        // The quit has to run from inside gtk_main, as it may end that loop itself. The pointer to
        // the local stays good because gtk_main returns before this function does.
        g_idle_add(
            [](gpointer data) -> gboolean {
                auto *result = static_cast<gboolean *>(data);
                *result = on_file_quit();
                // A cancelled quit leaves the loop running, so it is ended here. One that goes
                // ahead must end the loop on its own, or gtk_main would not return.
                if (*result)
                    gtk_main_quit();
                // Removes the idle source, so that Quit is asked for once.
                return FALSE;
            },
            &cancelled);
        gtk_main();
        return cancelled;
    }

    // A document with changes: loaded text plus one typed character at its start.
    static void make_modified(const std::string &loaded = "text\n") {
        set_text(loaded);
        // Typing goes through the editor's input path, so the change counts as the user's. The
        // default text becomes "xtext\n", which several tests compare with.
        type_text("x");
        // A fatal assertion in a helper leaves just the helper: the calling test records the
        // failure but runs on.
        ASSERT_TRUE(gtk_text_buffer_get_modified(pub->mw->buffer));
    }

    // Answers the next file chooser by choosing path (and acting on it first).
    static std::shared_ptr<SeenDialog>
    answer_chooser(const std::string &path,
                   std::function<std::vector<ScriptStep>(GtkFileChooser *)> before = nullptr) {
        // GTK_RESPONSE_NONE stands for no ready answer: the callback drives the chooser by a
        // script instead. It copies path and before, because it runs after this function has
        // returned.
        return answer_next_dialog(GTK_RESPONSE_NONE, [path, before](GtkDialog *d) {
            GtkFileChooser *chooser = GTK_FILE_CHOOSER(d);
            std::vector<ScriptStep> steps;
            // The caller's steps go ahead of those that choose the file, so that coding and line
            // ending are set before the chooser is answered.
            if (before)
                steps = before(chooser);
            for (ScriptStep &s : choose_file_steps(chooser, path))
                steps.push_back(std::move(s));
            run_dialog_script(std::move(steps));
        });
    }

    // A temporary folder that the user "nobody" may enter as well.
    static std::string shared_dir() {
        const std::string dir = temp_dir() + "/shared";
        g_mkdir_with_parents(dir.c_str(), 0755);
        // Another user needs search permission on the parent as well. With the folder's own mode
        // alone, files in shared would stay out of reach and the tests would see the wrong error.
        g_chmod(temp_dir().c_str(), 0755);
        return dir;
    }

    // A quit that goes ahead writes this file, so its presence tells the two outcomes apart.
    static std::string settings_file() {
        GCharPtr path(g_build_filename(g_get_user_config_dir(), "vellit", "vellitrc", nullptr));
        return path.get();
    }
};

TEST_F(CommandsTest, UnmodifiedDocumentIsDiscardedWithoutAsking) {
    set_text("kept\n");
    int unexpected = 0;
    // If the save-changes question came up, it would take this answer in the chooser's place, and
    // the title check below would fail.
    auto chooser = answer_next_dialog(GTK_RESPONSE_CANCEL);
    on_file_open();
    EXPECT_EQ(chooser->title, "Open"); // straight to the chooser
    EXPECT_EQ(text(), "kept\n");

    // From here on no dialog is expected: each one that opens is counted, and the count is checked
    // after both the close and the quit.
    run_dialog_script({refuse_any_dialog(&unexpected)});
    send_key(GDK_w, GDK_CONTROL_MASK);
    EXPECT_EQ(text(), "");
    EXPECT_FALSE(quit_in_main_loop());
    EXPECT_EQ(unexpected, 0);
}

TEST_F(CommandsTest, QuitOnModifiedDocument) {
    enum class How { No, YesThenCancelSaveAs, Cancel, Escape };
    struct Case {
        const char *what;
        How how;
        gboolean cancelled;
    } cases[] = {
        {"No", How::No, FALSE},
        {"Yes, then Cancel in Save As", How::YesThenCancelSaveAs, TRUE},
        {"Cancel", How::Cancel, TRUE},
        {"Escape", How::Escape, TRUE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        make_modified();
        // A quit that went ahead in an earlier case has left the settings file behind. Without the
        // removal, the next cancelled quit would seem to have written it.
        g_remove(settings_file().c_str());
        std::shared_ptr<SeenDialog> question, save_as;
        switch (c.how) {
        case How::No:
            question = answer_next_dialog(GTK_RESPONSE_NO);
            break;
        case How::YesThenCancelSaveAs:
            // Two dialogs follow each other here: the question takes the first answer, Save As the
            // second. Cancelling Save As must cancel the quit too, or the changes would be lost.
            question = answer_next_dialog(GTK_RESPONSE_YES);
            save_as = answer_next_dialog(GTK_RESPONSE_CANCEL);
            break;
        case How::Cancel:
            question = answer_next_dialog(GTK_RESPONSE_CANCEL);
            break;
        case How::Escape:
            // The key is sent to the dialog itself, so this checks what Escape does there instead
            // of supplying a response.
            question = answer_next_dialog(
                GTK_RESPONSE_NONE, [](GtkDialog *d) { send_key_to(GTK_WIDGET(d), GDK_Escape); });
            break;
        }
        EXPECT_EQ(quit_in_main_loop(), c.cancelled);
        EXPECT_EQ(question->text, "Save changes to 'Untitled'?");
        // Set in the Yes case alone; in the others the pointer is null.
        if (save_as) {
            EXPECT_EQ(save_as->title, "Save As");
        }
        // Only a quit that goes ahead writes the settings.
        EXPECT_EQ(g_file_test(settings_file().c_str(), G_FILE_TEST_EXISTS), !c.cancelled);
        if (c.cancelled) {
            EXPECT_TRUE(gtk_text_buffer_get_modified(buffer()));
            EXPECT_EQ(title(), "*(Untitled)");
        }
    }
}

TEST_F(CommandsTest, WindowManagerCloseAsksLikeQuit) {
    make_modified();
    auto question = answer_next_dialog(GTK_RESPONSE_CANCEL);
    GdkEvent *event = gdk_event_new(GDK_DELETE);
    // gdk_event_free drops a reference to the event's window, so the event needs one of its own.
    // Without it the main window would lose a reference that it still counts on.
    event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window())));
    event->any.send_event = TRUE;
    // Dispatches the event as the main loop would. GTK destroys a window whose delete event nobody
    // handles, hence the check below that it is still visible.
    gtk_main_do_event(event);
    gdk_event_free(event);
    flush();
    EXPECT_EQ(question->text, "Save changes to 'Untitled'?");
    EXPECT_TRUE(gtk_widget_get_visible(window()));
    EXPECT_EQ(text(), "xtext\n");
}

TEST_F(CommandsTest, CancelledQuestionStopsOpenAndClose) {
    make_modified();
    auto question = answer_next_dialog(GTK_RESPONSE_CANCEL);
    on_file_open();
    EXPECT_EQ(question->title, "");
    EXPECT_EQ(question->text, "Save changes to 'Untitled'?");
    // The second round closes the question without pressing a button, which must count as Cancel:
    // text and title stay as they were.
    answer_next_dialog(GTK_RESPONSE_DELETE_EVENT);
    send_key(GDK_w, GDK_CONTROL_MASK);
    EXPECT_EQ(text(), "xtext\n");
    EXPECT_EQ(title(), "*(Untitled)");
}

TEST_F(CommandsTest, CloseResetsToTheStartUpState) {
    const std::string path = temp_dir() + "/opened.txt";
    g_file_set_contents(path.c_str(), "abc\n", -1, nullptr);
    // Every field set here differs from its start-up value, for example forced is 1 and not 0. The
    // checks after Ctrl+W can thus tell a reset from a field that was left alone.
    pub->fi->path = g_strdup(path.c_str());
    pub->fi->charset = g_strdup("ISO-8859-15");
    pub->fi->forced = 1;
    pub->fi->lineend = LINEEND_CR_LF;
    make_modified("abc\n");
    auto question = answer_next_dialog(GTK_RESPONSE_NO);
    send_key(GDK_w, GDK_CONTROL_MASK);
    EXPECT_EQ(question->text, "Save changes to 'opened.txt'?");
    EXPECT_EQ(text(), "");
    EXPECT_EQ(title(), "(Untitled)");
    EXPECT_FALSE(gtk_text_buffer_get_modified(buffer()));
    EXPECT_EQ(pub->fi->path, nullptr);
    EXPECT_EQ(pub->fi->charset, nullptr);
    EXPECT_EQ(pub->fi->forced, 0);
    EXPECT_EQ(pub->fi->lineend, LINEEND_LF);
    EXPECT_TRUE(item_sensitive("/File/Save"));
    EXPECT_FALSE(item_sensitive("/Edit/Undo"));
    EXPECT_FALSE(item_sensitive("/Edit/Redo"));
    // Without a name, the next Save asks for one.
    auto save_as = answer_next_dialog(GTK_RESPONSE_CANCEL);
    // The return value -1 stands for a save that did not take place, here because Save As was
    // cancelled.
    EXPECT_EQ(on_file_save(), -1);
    EXPECT_EQ(save_as->title, "Save As");
}

TEST_F(CommandsTest, SaveOnReadOnlyFileOpensSaveAs) {
    const std::string path = shared_dir() + "/read-only.txt";
    g_file_set_contents(path.c_str(), "old\n", -1, nullptr);
    g_chmod(path.c_str(), 0444);
    pub->fi->path = g_strdup(path.c_str());
    make_modified("old\n");
    // Root may write a file of mode 0444 regardless, so the save is tried with an ordinary user's
    // rights. Otherwise the refusal would depend on who runs the tests.
    FilePermissionsAsUser user;
    // The chooser itself runs with the test's own rights.
    auto save_as = answer_next_dialog(GTK_RESPONSE_CANCEL, [&user](GtkDialog *) { user.end(); });
    user.begin();
    EXPECT_EQ(on_file_save(), -1);
    // The callback has already ended the borrowed rights if Save As opened. This call covers a
    // save that returned without any dialog, so that the checks below can read the file.
    user.end();
    EXPECT_EQ(save_as->title, "Save As");
    EXPECT_STREQ(pub->fi->path, path.c_str());
    EXPECT_TRUE(gtk_text_buffer_get_modified(buffer()));
    EXPECT_EQ(file_bytes(path), "old\n");
}

// Neither the writability probe nor the refused save leaves a file behind.
TEST_F(CommandsTest, SaveRefusedForTheSetLeavesNoNewFile) {
    const std::string path = temp_dir() + "/refused.txt";
    pub->fi->path = g_strdup(path.c_str());
    pub->fi->charset = g_strdup("ISO-8859-1");
    // The two bytes are the Greek capital omega, U+03A9. ISO-8859-1 ends at U+00FF, so the
    // conversion has to fail. As the file did not exist before, any file found afterwards was left
    // by the save.
    make_modified("\xce\xa9 is no Latin-1 letter\n");
    auto error = answer_next_dialog(GTK_RESPONSE_CANCEL);
    EXPECT_EQ(on_file_save(), -1);
    EXPECT_EQ(error->text, "Can't convert codeset to 'ISO-8859-1'");
    EXPECT_FALSE(g_file_test(path.c_str(), G_FILE_TEST_EXISTS));
    EXPECT_EQ(title(), "*(refused.txt)");
}

TEST_F(CommandsTest, SaveAsInAnotherCodingBecomesCurrent) {
    const std::string first = temp_dir() + "/first.txt";
    g_file_set_contents(first.c_str(), "caf\xc3\xa9\n", -1, nullptr);
    pub->fi->path = g_strdup(first.c_str());
    pub->fi->charset = g_strdup("UTF-8");
    make_modified("caf\xc3\xa9\n");
    const std::string target = temp_dir() + "/latin1.txt";
    // Other Codeset with a typed name, and CR+LF line ends.
    answer_chooser(target, [](GtkFileChooser *chooser) {
        std::vector<ScriptStep> steps = {
            {nullptr, [chooser] {
                 // Registered before the menus are touched: choosing the entry for another codeset
                 // opens a dialog that asks for the name, and its answer must be waiting by then.
                 answer_next_dialog(GTK_RESPONSE_NONE, [](GtkDialog *d) {
                     // The name field is found as the widget that has the focus, so the dialog
                     // must open with its entry focused.
                     gtk_entry_set_text(GTK_ENTRY(gtk_window_get_focus(GTK_WINDOW(d))),
                                        "ISO-8859-1");
                     gtk_dialog_response(d, GTK_RESPONSE_OK);
                 });
                 auto combos = find_combo_boxes(gtk_file_chooser_get_extra_widget(chooser));
                 for (GtkComboBox *combo : combos) {
                     // The menus are told apart by their first entry: the one that starts with LF
                     // holds the line endings, with CR+LF at index 1. In the coding menu, the
                     // index equal to the table's size is the entry just after the listed codings.
                     if (combo_item_text(combo, 0) == "LF")
                         gtk_combo_box_set_active(combo, 1);
                     else
                         gtk_combo_box_set_active(combo, get_charset_table()->num);
                 }
             }}};
        return steps;
    });
    EXPECT_EQ(on_file_save_as(), 0);
    EXPECT_STREQ(pub->fi->path, target.c_str());
    EXPECT_STREQ(pub->fi->charset, "ISO-8859-1");
    EXPECT_EQ(pub->fi->lineend, LINEEND_CR_LF);
    EXPECT_EQ(title(), "latin1.txt");
    EXPECT_FALSE(item_sensitive("/Edit/Undo"));
    // Both conversions show in the bytes: é, two bytes in UTF-8, is the single byte E9, and the
    // line feed has become CR LF. The x is the typed change; the first file, checked next, lacks
    // it.
    EXPECT_EQ(file_bytes(target), "xcaf\xe9\r\n");
    EXPECT_EQ(file_bytes(first), "caf\xc3\xa9\n");

    // A later Save writes the new name in the new coding, without asking.
    int unexpected = 0;
    run_dialog_script({refuse_any_dialog(&unexpected)});
    type_text("y");
    send_key(GDK_s, GDK_CONTROL_MASK);
    EXPECT_EQ(unexpected, 0);
    EXPECT_EQ(file_bytes(target), "xycaf\xe9\r\n"); // typed after the x, where the cursor stands
    EXPECT_EQ(title(), "latin1.txt");
}

// The line-ending menu of a file with mixed line endings shows none of them: leaving it keeps
// every line break as it was, choosing one converts them all, for this save and the next.
TEST_F(CommandsTest, SaveAsLineEndingConvertsKeptLineBreaks) {
    const std::string mixed = temp_dir() + "/mixed.txt";
    // Holds all three styles, CR LF, LF and CR, so no single style could reproduce the file.
    g_file_set_contents(mixed.c_str(), "a\r\nb\nc\rd\r\n", -1, nullptr);
    answer_chooser(mixed);
    on_file_open();
    ASSERT_EQ(pub->fi->lineend_kept, 1);

    auto lineend_menu = [](GtkFileChooser *chooser) -> GtkComboBox * {
        for (GtkComboBox *combo : find_combo_boxes(gtk_file_chooser_get_extra_widget(chooser)))
            if (combo_item_text(combo, 0) == "LF")
                return combo;
        return nullptr;
    };
    const std::string same = temp_dir() + "/same.txt";
    // The start value tells failures apart: -2 means the callback did not run, -3 that no
    // line-ending menu was found. The expected -1 is GTK's index for a combo box with nothing
    // selected.
    gint shown = -2;
    answer_chooser(same, [&](GtkFileChooser *chooser) {
        GtkComboBox *menu = lineend_menu(chooser);
        shown = menu ? gtk_combo_box_get_active(menu) : -3;
        // No extra steps, so the menu is looked at but left alone.
        return std::vector<ScriptStep>();
    });
    EXPECT_EQ(on_file_save_as(), 0);
    EXPECT_EQ(shown, -1);
    EXPECT_EQ(file_bytes(same), "a\r\nb\nc\rd\r\n");
    EXPECT_EQ(pub->fi->lineend_kept, 1);

    const std::string converted = temp_dir() + "/converted.txt";
    answer_chooser(converted, [&](GtkFileChooser *chooser) {
        GtkComboBox *menu = lineend_menu(chooser);
        return std::vector<ScriptStep>{{nullptr, [menu] { gtk_combo_box_set_active(menu, 1); }}};
    });
    EXPECT_EQ(on_file_save_as(), 0);
    // The lone LF after b and the lone CR after c have become CR LF, and the breaks that were CR
    // LF already are not doubled.
    EXPECT_EQ(file_bytes(converted), "a\r\nb\r\nc\r\nd\r\n");
    EXPECT_EQ(pub->fi->lineend_kept, 0);
    EXPECT_EQ(pub->fi->lineend, LINEEND_CR_LF);

    // What is typed afterwards is saved in the chosen style as well.
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(pub->mw->buffer, &end);
    gtk_text_buffer_place_cursor(pub->mw->buffer, &end);
    // The text already ends with a line break, so the typed one makes an empty line: the file ends
    // in d, CR LF, CR LF, e.
    type_text("\ne");
    send_key(GDK_s, GDK_CONTROL_MASK);
    EXPECT_EQ(file_bytes(converted), "a\r\nb\r\nc\r\nd\r\n\r\ne");
}

TEST_F(CommandsTest, OpenLoadsTheChosenFile) {
    const std::string path = temp_dir() + "/opened-by-menu.txt";
    g_file_set_contents(path.c_str(), "one\r\ntwo\r\n", -1, nullptr);
    answer_chooser(path);
    on_file_open();
    // The buffer holds plain line feeds whatever the file used. The file's own style is kept in
    // lineend, from which a later save restores it.
    EXPECT_EQ(text(), "one\ntwo\n");
    EXPECT_EQ(title(), "opened-by-menu.txt");
    EXPECT_STREQ(pub->fi->path, path.c_str());
    EXPECT_EQ(pub->fi->lineend, LINEEND_CR_LF);
    // Loading must not count as an edit, or Undo could take the opened text away again.
    EXPECT_FALSE(item_sensitive("/Edit/Undo"));
}

TEST_F(CommandsTest, OpenOfUnreadableFileChangesNothing) {
    const std::string path = shared_dir() + "/unreadable.txt";
    g_file_set_contents(path.c_str(), "secret\n", -1, nullptr);
    g_chmod(path.c_str(), 0000);
    make_modified("mine\n");
    ASSERT_TRUE(item_sensitive("/Edit/Undo"));
    // Answers the save-changes question with No. Even then the old text may go only once the new
    // file has been read, which is what the checks after the failed open show.
    answer_next_dialog(GTK_RESPONSE_NO);
    // The file is read with an ordinary user's rights once the chooser is gone.
    FilePermissionsAsUser user;
    answer_chooser(path, [&user](GtkFileChooser *chooser) {
        // The swapped connection hands the helper over as the first argument, and the plus turns
        // the lambda into the plain function pointer that G_CALLBACK needs. Waiting for the
        // chooser's destruction lets it list the folder with the test's own rights.
        g_signal_connect_swapped(chooser, "destroy",
                                 G_CALLBACK(+[](FilePermissionsAsUser *u) { u->begin(); }), &user);
        return std::vector<ScriptStep>{};
    });
    auto error = answer_next_dialog(GTK_RESPONSE_OK);
    on_file_open();
    // Gives the test its own rights back before the checks, whether or not the chooser was
    // destroyed.
    user.end();
    EXPECT_TRUE(error->seen);
    EXPECT_EQ(text(), "xmine\n");
    EXPECT_EQ(title(), "*(Untitled)");
    EXPECT_EQ(pub->fi->path, nullptr);
    EXPECT_TRUE(item_sensitive("/Edit/Undo"));
}

TEST_F(CommandsTest, SelectAllKeepsTheCursorAtTheEnd) {
    set_text("hello");
    send_key(GDK_a, GDK_CONTROL_MASK);
    GtkTextIter start, end;
    ASSERT_TRUE(gtk_text_buffer_get_selection_bounds(buffer(), &start, &end));
    EXPECT_EQ(gtk_text_iter_get_offset(&start), 0);
    EXPECT_EQ(cursor_offset(), 5);
    // Shows which end moves: with the cursor at 5 the selection shrinks to 0 to 4. Were the cursor
    // at the start, Shift+Left would have nowhere to go and the end would stay at 5.
    send_key(GDK_Left, GDK_SHIFT_MASK);
    ASSERT_TRUE(gtk_text_buffer_get_selection_bounds(buffer(), &start, &end));
    EXPECT_EQ(gtk_text_iter_get_offset(&start), 0);
    EXPECT_EQ(gtk_text_iter_get_offset(&end), 4);
}

std::string clipboard_text() {
    // Waits in a main loop until the clipboard's owner has delivered the text. Null, when there is
    // no text, becomes an empty string.
    GCharPtr t(gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD)));
    return t ? t.get() : "";
}

TEST_F(CommandsTest, ClipboardCommands) {
    set_text("hello world");
    select_range(0, 5);
    on_edit_copy();
    EXPECT_EQ(clipboard_text(), "hello");
    EXPECT_EQ(text(), "hello world");
    EXPECT_TRUE(item_sensitive("/Edit/Paste"));

    // Offsets 5 to 11 take the blank with the word, so the later paste at 0 gives " worldhello"
    // and shows that Cut replaced what Copy had put on the clipboard.
    select_range(5, 11);
    on_edit_cut();
    EXPECT_EQ(clipboard_text(), " world");
    EXPECT_EQ(text(), "hello");
    EXPECT_EQ(title(), "*(Untitled)");

    place_cursor(0);
    on_edit_paste();
    // A paste asks the clipboard and inserts when the reply comes, so the text is waited for
    // instead of being compared at once.
    EXPECT_TRUE(run_until([] { return text() == " worldhello"; })) << text();
}

TEST_F(CommandsTest, DeleteRemovesOnlyAnEditableSelection) {
    struct Case {
        const char *what;
        gint start, end;
        gboolean editable;
        const char *after;
    } cases[] = {
        {"selection", 1, 3, TRUE, "hlo"},
        {"no selection", 2, 2, TRUE, "hello"},
        {"read-only view", 1, 3, FALSE, "hello"},
    };
    for (const Case &c : cases) {
        set_text("hello");
        select_range(c.start, c.end);
        gtk_text_view_set_editable(GTK_TEXT_VIEW(view()), c.editable);
        on_edit_delete();
        // Restored before the check, so that the next case and later tests find an editable view.
        gtk_text_view_set_editable(GTK_TEXT_VIEW(view()), TRUE);
        EXPECT_EQ(text(), c.after) << c.what;
    }
}

// Returns a visible About box, or null, and counts how many there are. Hidden boxes are skipped
// because a hidden window stays in GTK's list of toplevels.
GtkAboutDialog *find_about_dialog(int *count) {
    GtkAboutDialog *found = nullptr;
    *count = 0;
    GList *toplevels = gtk_window_list_toplevels();
    for (GList *l = toplevels; l; l = l->next)
        if (GTK_IS_ABOUT_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data))) {
            found = GTK_ABOUT_DIALOG(l->data);
            ++*count;
        }
    // The list belongs to the caller but the windows in it do not, so just the list is freed.
    g_list_free(toplevels);
    return found;
}

TEST_F(CommandsTest, AboutBox) {
    on_help_about();
    on_help_about(); // presents the same box again
    int count = 0;
    GtkAboutDialog *about = find_about_dialog(&count);
    ASSERT_NE(about, nullptr);
    // Two calls must leave one box on screen: the second raises the first one's box and does not
    // build another.
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(gtk_window_get_modal(GTK_WINDOW(about)));
    EXPECT_STREQ(gtk_about_dialog_get_program_name(about), "Vellit");
    EXPECT_STREQ(gtk_about_dialog_get_version(about), PROGRAM_VERSION);
    EXPECT_STREQ(gtk_about_dialog_get_comments(about), "GTK+ based simple text editor");
    EXPECT_STREQ(gtk_about_dialog_get_logo_icon_name(about), "vellit");
    EXPECT_NE(gtk_about_dialog_get_copyright(about), nullptr);
    // Checked by a fatal assertion because the next line reads the array's first element.
    ASSERT_NE(gtk_about_dialog_get_authors(about), nullptr);
    EXPECT_NE(gtk_about_dialog_get_authors(about)[0], nullptr);
    ASSERT_NE(gtk_about_dialog_get_artists(about), nullptr);
    ASSERT_NE(gtk_about_dialog_get_license(about), nullptr);
    EXPECT_NE(strstr(gtk_about_dialog_get_license(about), "either version 2 of the License, or"),
              nullptr);
    EXPECT_TRUE(gtk_about_dialog_get_wrap_license(about));
    // No catalogue translates the credits in this locale, so none are shown.
    EXPECT_EQ(gtk_about_dialog_get_translator_credits(about), nullptr);
    // The box is not modal and would stay on screen after the test, where later tests could meet
    // it.
    gtk_widget_hide(GTK_WIDGET(about));
}

} // namespace
