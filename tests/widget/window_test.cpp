// SPDX-License-Identifier: GPL-2.0-or-later
// The main window at start-up: title, menu sensitivity, accelerators, keyval memory,
// right click, message dialogs.
#include "app/commands.h"
#include "app/startup.h"
#include "app/window.h"
#include "base/dialog.h"
#include "base/menu_items.h"
#include "support/editor_fixture.h"
#include "view/keyval.h"

#include <gdk/gdkkeysyms.h>
#include <glib/gstdio.h>

namespace {

// Drives the real main window through keys, mouse events, menu items and direct calls, then reads
// back the title, menu sensitivity, text, cursor and dialog results. EditorTest supplies the
// window, buffer and input helpers, which the tests share through this fixture. Where a step opens
// a dialog, its answer is queued with answer_next_dialog beforehand, because the call that opens
// it does not return until it is answered. OffscreenCursorTest builds on the same fixture with a
// long document and uses viewport() to compare the cursor with the lines on screen.
class WindowTest : public EditorTest {};

TEST_F(WindowTest, UntitledTitleAndStartSensitivity) {
    EXPECT_EQ(title(), "(Untitled)");
    EXPECT_TRUE(item_sensitive("/File/Save"));
    for (const char *path :
         {"/Edit/Cut", "/Edit/Copy", "/Edit/Delete", "/Search/Find Next", "/Search/Find Previous"})
        EXPECT_FALSE(item_sensitive(path)) << path;
}

// A name given on the command line whose file does not exist yet, and one that does: the
// first can be saved at once, as after File -> Open; the title and Save follow the file.
TEST_F(WindowTest, StartOnANameTitlesItAndSavesANewFileAtOnce) {
    const std::string fresh = temp_dir() + "/not-yet.txt";
    const std::string existing = temp_dir() + "/there.txt";
    // The test depends on this name having no file behind it, so one left in the directory is
    // removed first. The result is ignored, since having nothing to remove is just as good.
    g_unlink(fresh.c_str());
    ASSERT_TRUE(g_file_set_contents(existing.c_str(), "text\n", -1, nullptr));
    pub->fi->path.assign(fresh.c_str());
    startup_load_document(false, 0, 0);
    EXPECT_EQ(title(), "(not-yet.txt)");
    EXPECT_TRUE(item_sensitive("/File/Save")) << "a new file can be written at once";
    EXPECT_STREQ(pub->fi->path, fresh.c_str());

    // The second start reuses the same window, so the title and Save must move from the new-file
    // state, parenthesized and sensitive, to the plain state of an existing unmodified file.
    pub->fi->path.assign(existing.c_str());
    startup_load_document(false, 0, 0);
    EXPECT_EQ(title(), "there.txt");
    EXPECT_EQ(text(), "text\n");
    EXPECT_FALSE(item_sensitive("/File/Save"));
}

// A screen reader names the text area after the document, undecorated, whatever made it
// current.
TEST_F(WindowTest, TextAreaIsNamedAfterTheDocument) {
    // Reads the accessible name only after flush(), so that updates still pending are counted. A
    // null name becomes an empty string, which fails the comparison instead of crashing
    // std::string.
    auto name = [this] {
        flush();
        const gchar *n = atk_object_get_name(gtk_widget_get_accessible(view()));
        return std::string(n ? n : "");
    };
    set_main_window_title();
    EXPECT_EQ(name(), "Untitled");
    const std::string file = temp_dir() + "/named.txt";
    ASSERT_TRUE(g_file_set_contents(file.c_str(), "text\n", -1, nullptr));
    ASSERT_TRUE(open_document(file));
    EXPECT_EQ(name(), "named.txt");
    // Typing modifies the document, which would add a mark to the window title; the accessible
    // name must stay free of it. It also makes the close below ask its question.
    type_text("x");
    EXPECT_EQ(name(), "named.txt");
    // Queued before on_file_close(), which asks about the modified text. No discards the typed x
    // and lets the close go on to an untitled document.
    answer_next_dialog(GTK_RESPONSE_NO);
    on_file_close();
    EXPECT_EQ(name(), "Untitled");
}

TEST_F(WindowTest, TypingMarksTitleModified) {
    type_text("ab");
    EXPECT_EQ(text(), "ab");
    EXPECT_EQ(title(), "*(Untitled)");
}

TEST_F(WindowTest, SelectionDrivesCutCopyDelete) {
    set_text("hello");
    select_range(1, 3);
    flush();
    EXPECT_TRUE(item_sensitive("/Edit/Cut"));
    EXPECT_TRUE(item_sensitive("/Edit/Copy"));
    EXPECT_TRUE(item_sensitive("/Edit/Delete"));
    place_cursor(0);
    flush();
    EXPECT_FALSE(item_sensitive("/Edit/Cut"));
}

TEST_F(WindowTest, KeyvalMemory) {
    set_text("abc");
    send_key(GDK_Left, GDK_CONTROL_MASK);
    // The memory holds the keyval, plus 0x10000 when Control was down: Left is 0xFF51, so
    // Ctrl+Left gives 0x1FF51, while the plain Right below is stored as it is.
    EXPECT_EQ(get_current_keyval(), 0x10000u + GDK_Left);
    // A key that changes nothing: the undo recorder clears the memory once it records a change.
    send_key(GDK_Right);
    EXPECT_EQ(get_current_keyval(), guint(GDK_Right));
    // Ctrl+Tab is consumed by the view's own bindings: nothing is remembered.
    send_key(GDK_Tab, GDK_CONTROL_MASK);
    EXPECT_EQ(get_current_keyval(), 0u);
}

TEST_F(WindowTest, PasteKeyRemembersControlKeyval) {
    // With the clipboard empty the Paste item is insensitive, so Ctrl+V reaches the view.
    gtk_clipboard_clear(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    menu_sensitivity_from_clipboard();
    send_key(GDK_v, GDK_CONTROL_MASK);
    // This is 0x10000 for Control plus 0x76, the keyval of a lower-case v.
    EXPECT_EQ(get_current_keyval(), 0x10076u);
}

// Counts through the user data, so the int passed at connection must outlive the handler; the
// tests disconnect it before their local count goes out of scope.
gboolean count_activation(GtkWidget *, gpointer data) {
    ++*static_cast<int *>(data);
    return FALSE;
}

TEST_F(WindowTest, SecondAcceleratorsReachTheSameItems) {
    struct Case {
        const char *path;
        guint key1, mods1, key2, mods2;
    } cases[] = {
        {"/Edit/Redo", GDK_y, GDK_CONTROL_MASK, GDK_z, GDK_CONTROL_MASK | GDK_SHIFT_MASK},
        {"/Search/Replace...", GDK_r, GDK_CONTROL_MASK, GDK_h, GDK_CONTROL_MASK},
    };
    for (const Case &c : cases) {
        GtkWidget *item = menu_get_item(c.path);
        gboolean was = gtk_widget_get_sensitive(item);
        // GTK does not activate an insensitive item by its accelerator, and Redo has nothing to
        // redo here. The item is made sensitive for both keys and its former state is put back
        // afterwards.
        gtk_widget_set_sensitive(item, TRUE);
        int count = 0;
        gulong id = g_signal_connect(item, "activate", G_CALLBACK(count_activation), &count);
        if (g_str_has_prefix(c.path, "/Search/")) // each opens the Replace dialog
            for (int i = 0; i < 2; ++i)
                answer_next_dialog(GTK_RESPONSE_CANCEL);
        send_key(c.key1, c.mods1);
        send_key(c.key2, c.mods2);
        g_signal_handler_disconnect(item, id);
        gtk_widget_set_sensitive(item, was);
        // One activation from each key gives 2; a count of 1 would mean that one of the two
        // accelerators is not connected to the item.
        EXPECT_EQ(count, 2) << c.path;
    }
}

TEST_F(WindowTest, F3DoesNothingWhileFindNextIsInsensitive) {
    GtkWidget *item = menu_get_item("/Search/Find Next");
    // Stops the test if the item starts out sensitive, because a count of zero would then say
    // nothing about insensitive items.
    ASSERT_FALSE(gtk_widget_get_sensitive(item));
    int count = 0;
    gulong id = g_signal_connect(item, "activate", G_CALLBACK(count_activation), &count);
    send_key(GDK_F3);
    send_key(GDK_g, GDK_CONTROL_MASK);
    g_signal_handler_disconnect(item, id);
    EXPECT_EQ(count, 0);
}

// Sends a synthetic right button press at the character at offset through GTK's normal dispatch,
// so the program's own handler sees it. The offset must be on screen, as nothing is scrolled here.
void right_click(GtkWidget *view, gint offset) {
    GtkTextIter iter;
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    gtk_text_buffer_get_iter_at_offset(buffer, &iter, offset);
    GdkRectangle rect;
    gtk_text_view_get_iter_location(GTK_TEXT_VIEW(view), &iter, &rect);
    gint x, y;
    // The iterator's location is in buffer coordinates, which ignore scrolling, while a button
    // event carries window coordinates. One pixel in from the left and half way down puts the
    // point inside the character, not on its edge.
    gtk_text_view_buffer_to_window_coords(GTK_TEXT_VIEW(view), GTK_TEXT_WINDOW_TEXT, rect.x + 1,
                                          rect.y + rect.height / 2, &x, &y);
    // The view's own handler would pop up its context menu, which grabs pointer and keyboard
    // (once the clipboard's targets arrive) and outlives the test. This handler runs after the
    // program's and, by claiming the event, before the view's.
    gulong id = g_signal_connect(
        view, "button-press-event",
        G_CALLBACK(+[](GtkWidget *, GdkEventButton *, gpointer) { return TRUE; }), nullptr);
    GdkEvent *event = gdk_event_new(GDK_BUTTON_PRESS);
    // gdk_event_free() drops a reference to the event's window, so the event needs one of its own;
    // without it the view's window would lose a reference it still relies on.
    event->button.window = GDK_WINDOW(
        g_object_ref(gtk_text_view_get_window(GTK_TEXT_VIEW(view), GTK_TEXT_WINDOW_TEXT)));
    event->button.button = 3;
    event->button.x = x;
    event->button.y = y;
    event->button.time = GDK_CURRENT_TIME;
    event->button.device = gdk_device_get_core_pointer();
    gtk_main_do_event(event);
    gdk_event_free(event);
    g_signal_handler_disconnect(view, id);
}

TEST_F(WindowTest, RightClickMovesCursorOutsideSelectionOnly) {
    set_text("one two three");
    // Offsets 4 to 7 select "two". The click at 5 falls inside and must keep the selection; the
    // one at 10 falls in "three" and must drop it and put the cursor there.
    select_range(4, 7);
    right_click(view(), 5);
    EXPECT_TRUE(gtk_text_buffer_get_selection_bounds(buffer(), nullptr, nullptr));
    right_click(view(), 10);
    EXPECT_FALSE(gtk_text_buffer_get_selection_bounds(buffer(), nullptr, nullptr));
    EXPECT_EQ(cursor_offset(), 10);
}

struct Viewport {
    gint top_line, bottom_line; // first and last line shown whole or in part
};

Viewport viewport(GtkWidget *view) {
    GdkRectangle r;
    gtk_text_view_get_visible_rect(GTK_TEXT_VIEW(view), &r);
    GtkTextIter top, bottom;
    gtk_text_view_get_line_at_y(GTK_TEXT_VIEW(view), &top, r.y, nullptr);
    // The visible rectangle ends just before r.y + r.height, so the last visible pixel row is one
    // less. With y 0 and height 100 that is row 99; row 100 could already belong to the next line.
    gtk_text_view_get_line_at_y(GTK_TEXT_VIEW(view), &bottom, r.y + r.height - 1, nullptr);
    return {gtk_text_iter_get_line(&top), gtk_text_iter_get_line(&bottom)};
}

class OffscreenCursorTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        std::string lines;
        for (int i = 0; i < 300; i++)
            lines += "line " + std::to_string(i) + "\n";
        set_text(lines);
        run_until([&] { return viewport(view()).bottom_line > 5; });
    }
    // Scrolls the view to show line at its top without moving the cursor.
    void show_line(gint line) {
        GtkTextIter iter;
        gtk_text_buffer_get_iter_at_line(buffer(), &iter, line);
        // A mark is used since GTK scrolls to it once line heights are computed, whereas scrolling
        // to an iterator may go by estimates. The scroll can therefore finish later, hence the
        // wait before the mark is deleted.
        GtkTextMark *mark = gtk_text_buffer_create_mark(buffer(), nullptr, &iter, TRUE);
        gtk_text_view_scroll_to_mark(GTK_TEXT_VIEW(view()), mark, 0.0, TRUE, 0.0, 0.0);
        EXPECT_TRUE(run_until([&] { return viewport(view()).top_line == line; }));
        gtk_text_buffer_delete_mark(buffer(), mark);
    }
    gint cursor_line() {
        GtkTextIter iter;
        gtk_text_buffer_get_iter_at_mark(buffer(), &iter, gtk_text_buffer_get_insert(buffer()));
        return gtk_text_iter_get_line(&iter);
    }
};

TEST_F(OffscreenCursorTest, DownBringsCursorAboveTheViewToItsTopLine) {
    place_cursor(0);
    show_line(100);
    send_key(GDK_Down);
    flush();
    EXPECT_EQ(cursor_line(), 100);
    EXPECT_EQ(viewport(view()).top_line, 100) << "the view must not scroll";
}

TEST_F(OffscreenCursorTest, UpBringsCursorBelowTheViewAboveItsBottomLine) {
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(buffer(), &end);
    gtk_text_buffer_place_cursor(buffer(), &end);
    show_line(100);
    Viewport before = viewport(view());
    send_key(GDK_Up);
    flush();
    EXPECT_EQ(cursor_line(), before.bottom_line - 1);
    EXPECT_EQ(viewport(view()).top_line, before.top_line) << "the view must not scroll";
}

TEST_F(OffscreenCursorTest, ShiftPageDownExtendsSelectionFromOffscreenCursor) {
    place_cursor(0);
    show_line(100);
    send_key(GDK_Page_Down, GDK_SHIFT_MASK);
    flush();
    GtkTextIter start, end;
    ASSERT_TRUE(gtk_text_buffer_get_selection_bounds(buffer(), &start, &end));
    EXPECT_EQ(gtk_text_iter_get_offset(&start), 0);
    EXPECT_GT(gtk_text_iter_get_line(&end), 100);
}

TEST_F(OffscreenCursorTest, LastPastedLineIsShown) {
    place_cursor(0);
    std::string pasted;
    for (int i = 0; i < 200; i++)
        pasted += "pasted " + std::to_string(i) + "\n";
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), pasted.c_str(), -1);
    g_signal_emit_by_name(view(), "paste-clipboard");
    // Pasting asks for the clipboard's contents and may insert them later, so the test waits.
    // rfind with position 0 matches only at the start, which makes this a prefix test.
    ASSERT_TRUE(run_until([&] { return text().rfind(pasted, 0) == 0; }));
    EXPECT_TRUE(run_until([&] {
        Viewport v = viewport(view());
        return v.top_line <= 200 && 200 <= v.bottom_line;
    }));
}

TEST_F(WindowTest, QuestionButtonsAndResponses) {
    GtkWidget *dialog = create_dialog_message_question(window(), "%s", "Go?");
    GList *buttons =
        gtk_container_get_children(GTK_CONTAINER(gtk_dialog_get_action_area(GTK_DIALOG(dialog))));
    std::vector<gint> order;
    for (GList *l = buttons; l; l = l->next)
        order.insert(order.begin(), // packed from the end: the list runs right to left
                     gtk_dialog_get_response_for_widget(GTK_DIALOG(dialog), GTK_WIDGET(l->data)));
    g_list_free(buttons);
    gtk_widget_destroy(dialog);
    EXPECT_EQ(order, (std::vector<gint>{GTK_RESPONSE_NO, GTK_RESPONSE_CANCEL, GTK_RESPONSE_YES}));

    // Enter presses the default button, Escape closes the question.
    auto press = [](guint key) { return [key](GtkDialog *d) { send_key_to(GTK_WIDGET(d), key); }; };
    auto seen = answer_next_dialog(GTK_RESPONSE_NONE, press(GDK_Return));
    // The percent sign in the file name checks that the name is passed as an argument and not read
    // as part of the format: "%d" in it must come out unchanged.
    EXPECT_EQ(run_dialog_message_question(window(), "Save changes to '%s'?", "100%done.txt"),
              GTK_RESPONSE_YES);
    EXPECT_EQ(seen->text, "Save changes to '100%done.txt'?");
    answer_next_dialog(GTK_RESPONSE_NONE, press(GDK_Escape));
    EXPECT_EQ(run_dialog_message_question(window(), "%s", "Go?"), GTK_RESPONSE_DELETE_EVENT);
}

} // namespace
