// SPDX-License-Identifier: GPL-2.0-or-later
// Undo and redo through the real window: which keystrokes form one step, where the cursor
// lands, the Undo and Redo items, and the modified flag against the saved step.
#include "base/menu_items.h"
#include "support/edit_helpers.h"
#include "support/editor_fixture.h"
#include "view/indent.h"
#include "view/undo.h"

#include <gdk/gdkkeysyms.h>
#include <string>
#include <vector>

namespace {

class UndoTest : public EditorTest {
  protected:
    void TearDown() override {
        set_auto_indent(false);
        EditorTest::TearDown();
    }
    void undo() { undo_undo(buffer()); }
    void redo() { undo_redo(buffer()); }
    static void press(guint keyval, int times) {
        for (int i = 0; i < times; i++)
            send_key(keyval);
    }
};

struct TypingCase {
    const char *name;
    bool auto_indent;
    const char *typed;
    std::vector<std::string> after_each_undo; // the last one is the empty start
    gint cursor_after_first_undo;
};

const TypingCase typing_cases[] = {
    {"two words", false, "hello world", {"hello ", ""}, 6},
    {"letter, tab, letter", false, "a\tb", {"a\t", ""}, 2},
    {"spaces and tabs join the word", false, "ab \t cd", {"ab \t ", ""}, 5},
    {"each Return alone", false, "ab\n\ncd", {"ab\n\n", "ab\n", "ab", ""}, 4},
    {"Return with Auto Indent joins the word", true, "ab\n", {""}, 0},
    {"indented Return joins the word", true, "\tab\ncd", {"\tab\n\t", "\t", ""}, 5},
};

TEST_F(UndoTest, TypedRunsFormSteps) {
    for (const TypingCase &c : typing_cases) {
        SCOPED_TRACE(c.name);
        load_document("");
        set_auto_indent(c.auto_indent);
        type_text(c.typed);
        const std::string typed = text();
        for (size_t i = 0; i < c.after_each_undo.size(); i++) {
            undo();
            EXPECT_EQ(text(), c.after_each_undo[i]) << "after Undo " << i + 1;
            if (i == 0) {
                EXPECT_EQ(cursor_offset(), c.cursor_after_first_undo);
            }
        }
        EXPECT_FALSE(item_sensitive("/Edit/Undo"));
        for (size_t i = c.after_each_undo.size() - 1; i > 0; i--) {
            redo();
            EXPECT_EQ(text(), c.after_each_undo[i - 1]);
        }
        redo();
        EXPECT_EQ(text(), typed);
        EXPECT_FALSE(item_sensitive("/Edit/Redo"));
    }
}

TEST_F(UndoTest, CursorMoveBetweenWordsMakesTwoSteps) {
    type_text("ab");
    place_cursor(0); // as a click would
    type_text("cd");
    ASSERT_EQ(text(), "cdab");
    undo();
    EXPECT_EQ(text(), "ab");
    EXPECT_EQ(cursor_offset(), 0);
    undo();
    EXPECT_EQ(text(), "");
}

TEST_F(UndoTest, RepeatedDeletionIsOneStep) {
    struct Case {
        guint key;
        gint cursor;
        const char *after_keys;
        gint cursor_after_undo;
    } cases[] = {
        {GDK_BackSpace, 11, "hello ", 11}, // cursor after the restored text
        {GDK_Delete, 3, "helrld", 3},      // cursor in front of it
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        load_document("hello world");
        place_cursor(c.cursor);
        press(c.key, 5);
        ASSERT_EQ(text(), c.after_keys);
        undo();
        EXPECT_EQ(text(), "hello world");
        EXPECT_EQ(cursor_offset(), c.cursor_after_undo);
        EXPECT_FALSE(item_sensitive("/Edit/Undo"));
    }
}

TEST_F(UndoTest, ReplacingASelectionIsOneStep) {
    struct Case {
        gint start, end;
        bool paste;
        const char *after;
    } cases[] = {
        {0, 5, false, "J world"},
        {0, 1, false, "Jello world"}, // a one-character selection could open a typed run
        {0, 5, true, "Hi world"},
        {6, 11, true, "hello Hi"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.after);
        load_document("hello world");
        select_range(c.start, c.end);
        if (c.paste)
            ASSERT_TRUE(paste_with_keys("Hi"));
        else
            type_text("J");
        ASSERT_EQ(text(), c.after);
        undo();
        EXPECT_EQ(text(), "hello world");
        EXPECT_FALSE(item_sensitive("/Edit/Undo"));
        redo();
        EXPECT_EQ(text(), c.after);
    }
}

// A selection typed over where a run of Delete presses ended: the two are separate steps,
// and undoing both puts every character back where it was.
TEST_F(UndoTest, TypingOverASelectionAfterDeletingStaysApart) {
    load_document("abcdefgh");
    place_cursor(0);
    press(GDK_Delete, 2);
    ASSERT_EQ(text(), "cdefgh");
    select_range(2, 3); // "e", where the run's count of two deleted characters ends
    type_text("x");
    ASSERT_EQ(text(), "cdxfgh");
    undo();
    EXPECT_EQ(text(), "cdefgh");
    undo();
    EXPECT_EQ(text(), "abcdefgh");
    EXPECT_FALSE(item_sensitive("/Edit/Undo"));
}

TEST_F(UndoTest, BlockIndentAfterLoadIsOneStep) {
    std::string lines;
    for (int i = 0; i < 10; i++)
        lines += "line " + std::to_string(i) + "\n";
    load_document(lines);
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer(), &start, &end);
    gtk_text_buffer_select_range(buffer(), &end, &start);
    send_key(GDK_Tab);
    std::string indented;
    for (int i = 0; i < 10; i++)
        indented += "\tline " + std::to_string(i) + "\n";
    ASSERT_EQ(text(), indented);
    undo();
    EXPECT_EQ(text(), lines);
    EXPECT_FALSE(item_sensitive("/Edit/Undo"));
    redo();
    EXPECT_EQ(text(), indented);
    EXPECT_FALSE(item_sensitive("/Edit/Redo"));
}

TEST_F(UndoTest, NewChangeAfterUndoEmptiesRedo) {
    type_text("ab cd");
    undo();
    EXPECT_TRUE(item_sensitive("/Edit/Redo"));
    type_text("x");
    EXPECT_FALSE(item_sensitive("/Edit/Redo"));
    redo();
    EXPECT_EQ(text(), "ab x");
}

// Ctrl+Z, Shift+Ctrl+Z and Ctrl+Y reach undo and redo; the "*" follows the saved step.
TEST_F(UndoTest, ModifiedFlagFollowsSavedStep) {
    type_text("abc");
    gtk_text_buffer_set_modified(buffer(), FALSE); // as a save does
    EXPECT_EQ(title(), "(Untitled)");
    type_text("x");
    EXPECT_EQ(title(), "*(Untitled)");
    struct Step {
        guint key, mods;
        const char *text;
        bool modified;
    } steps[] = {
        {GDK_z, GDK_CONTROL_MASK, "abc", false},
        {GDK_z, GDK_CONTROL_MASK | GDK_SHIFT_MASK, "abcx", true},
        {GDK_z, GDK_CONTROL_MASK, "abc", false},
        {GDK_z, GDK_CONTROL_MASK, "", true},
        {GDK_y, GDK_CONTROL_MASK, "abc", false},
        {GDK_y, GDK_CONTROL_MASK, "abcx", true},
    };
    for (const Step &s : steps) {
        send_key(s.key, s.mods);
        EXPECT_EQ(text(), s.text);
        EXPECT_EQ(buffer_modified(), s.modified) << s.text;
        EXPECT_EQ(title(), s.modified ? "*(Untitled)" : "(Untitled)");
    }
}

// Once the saved text has been undone and replaced by another change, no step matches the
// file any more.
TEST_F(UndoTest, SavedStateLostToNewChangeNeverReadsUnmodified) {
    for (const char *change : {"b", "\n"}) { // a typed run, and a record of its own
        SCOPED_TRACE(change);
        load_document("");
        type_text("a");
        gtk_text_buffer_set_modified(buffer(), FALSE);
        undo();
        type_text(change);
        undo();
        redo();
        EXPECT_EQ(text(), change);
        EXPECT_TRUE(buffer_modified());
        EXPECT_EQ(title(), "*(Untitled)");
    }
}

TEST_F(UndoTest, RedoWithTypingPendingKeepsModified) {
    type_text("a");
    gtk_text_buffer_set_modified(buffer(), FALSE);
    type_text("b");
    redo(); // nothing to redo; the unsaved "b" must keep the document modified
    EXPECT_EQ(text(), "ab");
    EXPECT_TRUE(buffer_modified());
}

// A keyless change joins the keystroke before it, not a step that has since been undone.
TEST_F(UndoTest, KeylessChangeAfterUndoStandsAlone) {
    type_text("ab");
    place_cursor(0);
    type_text("cd");
    undo();
    ASSERT_EQ(text(), "ab");
    set_auto_indent(true);
    send_key(GDK_Return);
    ASSERT_EQ(text(), "\nab");
    undo();
    EXPECT_EQ(text(), "ab");
}

// A group whose closing change never came (a drop without its source deletion) still ends
// a Redo with the Undo item usable.
TEST_F(UndoTest, RedoOfGroupLeftOpenRestoresUndo) {
    undo_set_sequency_reserve();
    type_text("ab");
    undo();
    ASSERT_EQ(text(), "");
    redo();
    EXPECT_EQ(text(), "ab");
    EXPECT_TRUE(item_sensitive("/Edit/Undo"));
    EXPECT_EQ(cursor_offset(), 2);
}

TEST_F(UndoTest, ClearAllForgetsHistoryAndOpenRun) {
    type_text("abc");
    undo_clear_all(buffer()); // as opening another document does
    EXPECT_FALSE(item_sensitive("/Edit/Undo"));
    EXPECT_FALSE(item_sensitive("/Edit/Redo"));
    type_text("d");
    undo();
    undo();
    EXPECT_EQ(text(), "abc");
}

TEST_F(UndoTest, OnlyUserActionsAreRecorded) {
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(buffer(), &end);
    gtk_text_buffer_insert(buffer(), &end, "loaded", -1);
    EXPECT_FALSE(item_sensitive("/Edit/Undo"));
    gtk_text_buffer_begin_user_action(buffer());
    gtk_text_buffer_get_end_iter(buffer(), &end);
    gtk_text_buffer_insert(buffer(), &end, " more", -1);
    gtk_text_buffer_end_user_action(buffer());
    EXPECT_TRUE(item_sensitive("/Edit/Undo"));
    undo();
    EXPECT_EQ(text(), "loaded");
}

void user_insert(GtkTextBuffer *buffer, const char *text) {
    gtk_text_buffer_begin_user_action(buffer);
    gtk_text_buffer_insert_at_cursor(buffer, text, -1);
    gtk_text_buffer_end_user_action(buffer);
}

// Fails the test on each warning of the signal system while it lives: handlers used on a
// buffer they do not belong to.
class SignalWarningsFail {
  public:
    SignalWarningsFail()
        : id_(g_log_set_handler("GLib-GObject",
                                GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL), fail,
                                nullptr)) {}
    ~SignalWarningsFail() { g_log_remove_handler("GLib-GObject", id_); }

  private:
    static void fail(const gchar *, GLogLevelFlags, const gchar *message, gpointer) {
        ADD_FAILURE() << message;
    }
    guint id_;
};

TEST_F(UndoTest, RecorderMovesWholeToAnotherBuffer) {
    SignalWarningsFail warnings;
    GtkWidget *undo_item = menu_get_item("/Edit/Undo");
    GtkWidget *redo_item = menu_get_item("/Edit/Redo");
    GtkWidget *other = GTK_WIDGET(g_object_ref_sink(gtk_text_view_new()));
    GtkTextBuffer *other_buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(other));
    undo_init(other, undo_item, redo_item);
    user_insert(buffer(), "main");
    EXPECT_FALSE(item_sensitive("/Edit/Undo")) << "the first buffer is still recorded";
    user_insert(other_buffer, "other");
    EXPECT_TRUE(item_sensitive("/Edit/Undo"));

    // Back to the window's buffer after the other one is gone.
    gtk_widget_destroy(other);
    g_object_unref(other);
    undo_init(view(), undo_item, redo_item);
    type_text("x");
    undo();
    EXPECT_EQ(text(), "main");
}

TEST_F(UndoTest, UndoBringsTheCursorIntoView) {
    std::string lines;
    for (int i = 0; i < 300; i++)
        lines += "line " + std::to_string(i) + "\n";
    load_document(lines);
    place_cursor(gint(g_utf8_strlen(lines.c_str(), -1)));
    type_text("tail");
    GtkAdjustment *vadj = gtk_text_view_get_vadjustment(GTK_TEXT_VIEW(view()));
    ASSERT_TRUE(run_until([&] { return gtk_adjustment_get_value(vadj) > 0; }));
    gtk_adjustment_set_value(vadj, 0);
    flush();
    undo();
    flush();
    GdkRectangle visible, cursor;
    gtk_text_view_get_visible_rect(GTK_TEXT_VIEW(view()), &visible);
    GtkTextIter iter;
    gtk_text_buffer_get_iter_at_mark(buffer(), &iter, gtk_text_buffer_get_insert(buffer()));
    gtk_text_view_get_iter_location(GTK_TEXT_VIEW(view()), &iter, &cursor);
    EXPECT_GE(cursor.y, visible.y);
    EXPECT_LE(cursor.y + cursor.height, visible.y + visible.height);
}

} // namespace
