// SPDX-License-Identifier: GPL-2.0-or-later
// Real drags onto the main view: text from another program's window, a selection moved
// inside the view, and files, whose first one replaces the document.
#include "app/commands.h"
#include "base/gptr.h"
#include "support/drag.h"
#include "support/editor_fixture.h"
#include "view/view.h"

#include <gdk/gdkx.h>

namespace {

// Makes real pointer drags onto the editor's view and checks what the drop does to the document. A
// helper writes the payload to a temporary file, starts a separate drag source on it, and moves
// the pointer from that source's window to the middle of the view. Drops are asynchronous, so each
// helper waits on conditions until the source has ended and the replies counted by a signal hook
// have caught up with its requests. Drops that lead to a dialog need the answer queued before the
// drag starts. The drag inside the view has no outside source and counts its requests through
// handlers on the view itself.
class DndTest : public EditorTest {
  protected:
    // Whether the view showed its moving drop caret during the last drag from a source.
    bool caret_shown = false;
    // Static because the emission hook has no fixture to reach. It runs on across drags, so set it
    // to 0 before each one that compares it with a request count.
    static inline int replies = 0;

    static DragWaiter waiter() {
        return [](const std::function<bool()> &cond, int ms) { return run_until(cond, ms); };
    }

    std::string write_temp(const std::string &name, const std::string &bytes) {
        std::string path = temp_dir() + "/" + name;
        g_file_set_contents(path.c_str(), bytes.data(), gssize(bytes.size()), nullptr);
        return path;
    }

    // A point of the view's text window at the character with this offset (its left edge,
    // half-way down the line), or dx pixels beside it.
    WindowPoint at_offset(gint offset, gint dx = 2) {
        GtkTextView *tv = GTK_TEXT_VIEW(view());
        GtkTextIter iter;
        gtk_text_buffer_get_iter_at_offset(buffer(), &iter, offset);
        GdkRectangle loc;
        gtk_text_view_get_iter_location(tv, &iter, &loc);
        gint x, y;
        // The iterator's location is in buffer coordinates, which ignore scrolling. The pointer
        // needs window coordinates, so convert first and add the pixel offsets afterwards.
        gtk_text_view_buffer_to_window_coords(tv, GTK_TEXT_WINDOW_TEXT, loc.x, loc.y, &x, &y);
        return {text_window_xid(), x + dx, y + loc.height / 2};
    }

    // With only a short line in the document this point lies past the text, so dropped text is
    // appended.
    WindowPoint view_middle() {
        GtkAllocation a;
        gtk_widget_get_allocation(view(), &a);
        return {text_window_xid(), a.width / 2, a.height / 2};
    }

    std::string text_window_xid() {
        GdkWindow *w = gtk_text_view_get_window(GTK_TEXT_VIEW(view()), GTK_TEXT_WINDOW_TEXT);
        return std::to_string(GDK_WINDOW_XID(w));
    }

    // Every answer to a request for a drag's data arrives here, also one that the toolkit
    // then drops; the request to delete a moved text is not counted.
    static gboolean count_reply(GSignalInvocationHint *, guint n, const GValue *values, gpointer) {
        // The values start with the emitting widget, so the selection data is at index 1 and
        // exists only when n is at least 2.
        auto *data =
            n > 1 ? static_cast<GtkSelectionData *>(g_value_get_boxed(&values[1])) : nullptr;
        if (data && data->target != gdk_atom_intern_static_string("DELETE"))
            replies++;
        // TRUE keeps the hook installed; FALSE would remove it after the first reply and later
        // waits would never be satisfied.
        return TRUE;
    }

    static void SetUpTestSuite() {
        EditorTest::SetUpTestSuite();
        // The hook sees this signal on every widget, not just the view. The lookup finds the
        // signal only once the widget class has been initialised.
        g_signal_add_emission_hook(g_signal_lookup("selection-received", GTK_TYPE_WIDGET), 0,
                                   count_reply, nullptr, nullptr);
    }

    // Drags from the source's window into the view; true once the drop has been made and
    // every delivery of its data has been handled.
    bool drop_from_source(DragSource &source, const WindowPoint &to) {
        if (source.wait_window(waiter()).empty())
            return false;
        GtkTextView *tv = GTK_TEXT_VIEW(view());
        caret_shown = false;
        replies = 0;
        bool dragged = pointer_drag(
            source.middle(), to, waiter(), [&] { return source.count("begin") > 0; },
            [&] {
                // Latched, because the caret is visible only during part of the drag. This
                // condition is polled while the drag is under way, which makes it the place to
                // sample the mark.
                caret_shown = caret_shown || gtk_text_mark_get_visible(tv->dnd_mark);
                return source.count("accepted") > 0;
            });
        // The source has answered every request for the data by the time it ends.
        return dragged && run_until([&] {
                   // The check for more than zero requests matters: without it, 0 replies against
                   // 0 requests would count as delivered.
                   return source.count("end") > 0 && source.requests() > 0 &&
                          replies >= source.requests();
               });
    }

    bool drop_text(const std::string &bytes, const std::vector<std::string> &targets,
                   bool copy_only = false, std::string *log = nullptr) {
        DragSource source(write_temp("drag.dat", bytes), targets, copy_only);
        bool ok = drop_from_source(source, view_middle());
        // The log is copied even when the drop failed, so that the caller's assertion can print
        // it, and before the source goes out of scope.
        if (log)
            *log = source.log();
        return ok;
    }

    bool drop_files(const std::vector<std::string> &paths) {
        std::string list;
        for (const std::string &p : paths) {
            GCharPtr uri(g_filename_to_uri(p.c_str(), nullptr, nullptr));
            // A text/uri-list ends each entry with CR LF, the last one included.
            list += std::string(uri.get()) + "\r\n";
        }
        return drop_uri_list(list);
    }

    bool drop_uri_list(const std::string &list) {
        DragSource source(write_temp("uris.dat", list), {"text/uri-list"});
        return drop_from_source(source, view_middle());
    }
};

TEST_F(DndTest, TextFromAnotherWindowIsInsertedOnceAndMoved) {
    std::string log;
    ASSERT_TRUE(drop_text("drop me", {"UTF8_STRING", "text/plain"}, false, &log)) << log;
    EXPECT_EQ(text(), "drop me");
    EXPECT_TRUE(caret_shown);
    // A source that allows a move is told to delete its text after the insertion; the copy-only
    // test expects the opposite.
    EXPECT_NE(log.find("delete"), std::string::npos) << log;
    // A second drag behaves as the first: each drop acts once.
    ASSERT_TRUE(drop_text("again", {"UTF8_STRING"}));
    EXPECT_EQ(text(), "drop meagain");
}

TEST_F(DndTest, CopyOnlySourceKeepsItsText) {
    std::string log;
    ASSERT_TRUE(drop_text("kept", {"UTF8_STRING"}, true, &log)) << log;
    EXPECT_EQ(text(), "kept");
    EXPECT_EQ(log.find("delete"), std::string::npos) << log;
}

TEST_F(DndTest, TextInOtherTargets) {
    struct Case {
        const char *target;
        std::string bytes;
        std::string inserted;
    };
    // The letter e after \x9f is written as \x65, since a plain e is itself a hex digit and would
    // be read as part of the escape.
    const Case cases[] = {
        {"text/plain", "gr\xc3\xbc\xc3\x9f\x65 \xe2\x82\xac",
         "gr\xc3\xbc\xc3\x9f\x65 \xe2\x82\xac"},
        {"COMPOUND_TEXT", "plain words", "plain words"},
    };
    for (const Case &c : cases) {
        // Starts each case empty, as drops would otherwise add to the previous case's text.
        set_text("");
        ASSERT_TRUE(drop_text(c.bytes, {c.target})) << c.target;
        EXPECT_EQ(text(), c.inserted) << c.target;
    }
}

// What the view has seen of a drag that starts in it.
struct InViewDrag {
    bool begun = false;
    bool ended = false;
    int motions = 0;
    int requests = 0;
};

void note_drag_begin(GtkWidget *, GdkDragContext *, gpointer data) {
    static_cast<InViewDrag *>(data)->begun = true;
}

void note_drag_end(GtkWidget *, GdkDragContext *, gpointer data) {
    static_cast<InViewDrag *>(data)->ended = true;
}

gboolean note_drag_motion(GtkWidget *, GdkDragContext *, gint, gint, guint, gpointer data) {
    static_cast<InViewDrag *>(data)->motions++;
    // FALSE lets the emission go on to the view's own motion handling, which moves the drop mark;
    // TRUE would end it here.
    return FALSE;
}

void note_drag_data_get(GtkWidget *, GdkDragContext *, GtkSelectionData *, guint, guint,
                        gpointer data) {
    // Only counts: the view's own handler still supplies the data. Removing the moved text has a
    // separate signal, drag-data-delete, so this number can be compared with the replies.
    static_cast<InViewDrag *>(data)->requests++;
}

TEST_F(DndTest, SelectionDraggedInsideTheViewMovesAndOneUndoRestoresIt) {
    set_text("one two three");
    select_range(4, 8); // "two "
    flush();
    InViewDrag seen;
    const std::pair<const char *, GCallback> notes[] = {
        {"drag-begin", G_CALLBACK(note_drag_begin)},
        {"drag-end", G_CALLBACK(note_drag_end)},
        {"drag-motion", G_CALLBACK(note_drag_motion)},
        {"drag-data-get", G_CALLBACK(note_drag_data_get)},
    };
    for (const auto &[signal, callback] : notes)
        g_signal_connect(view(), signal, callback, &seen);
    GtkTextView *tv = GTK_TEXT_VIEW(view());
    // The drop mark shows where the text would land. Requiring a motion first keeps a mark left at
    // the end from passing before the pointer has come over the view.
    auto drop_point_at_end = [&] {
        GtkTextIter iter;
        gtk_text_buffer_get_iter_at_mark(buffer(), &iter, tv->dnd_mark);
        return seen.motions > 0 && gtk_text_iter_is_end(&iter);
    };
    replies = 0;
    // Offset 5 is the "w" of "two", inside the selection, so the press starts a drag instead of a
    // new selection. Offset 13 is the end of the 13 characters, and 6 pixels more puts the pointer
    // past the last letter.
    bool dragged = pointer_drag(
        at_offset(5, 3), at_offset(13, 6), waiter(), [&] { return seen.begun; }, drop_point_at_end);
    bool delivered =
        run_until([&] { return seen.ended && seen.requests > 0 && replies >= seen.requests; });
    // The handlers point at a local variable, so they must go before the assertion below, which
    // returns from the test when it fails.
    g_signal_handlers_disconnect_matched(view(), G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                         &seen);
    ASSERT_TRUE(dragged && delivered);
    // Taking "two " out of "one two three" leaves "one three", and the moved piece with its
    // trailing space goes to the end.
    EXPECT_EQ(text(), "one threetwo ");

    on_edit_undo();
    EXPECT_EQ(text(), "one two three");
}

// One answer to the question about unsaved changes, and whether the dropped file should then
// replace the document.
struct FileDrop {
    gint answer;
    bool opened;
};

TEST_F(DndTest, OneFileOnAModifiedDocumentAsksFirst) {
    const std::string dropped = write_temp("dropped.txt", "gr\xc3\xbc\xc3\x9f\x65\n");
    for (FileDrop c : {FileDrop{GTK_RESPONSE_NO, true}, FileDrop{GTK_RESPONSE_CANCEL, false}}) {
        set_text("");
        document_info_reset(pub->fi);
        // Gives the document a name for the question to show. The typing after it makes the
        // document modified, without which there would be nothing to ask.
        pub->fi->path = g_strdup((temp_dir() + "/notes.txt").c_str());
        type_text("typed");
        const std::string title_before = title();
        auto seen = answer_next_dialog(c.answer);
        ASSERT_TRUE(drop_files({dropped}));
        EXPECT_FALSE(caret_shown);
        // The delivery of the data and the dialog are separate events, so the end of the drag does
        // not prove that the question has been shown.
        ASSERT_TRUE(run_until([&] { return seen->seen; }));
        EXPECT_EQ(seen->text, "Save changes to 'notes.txt'?");
        flush();
        if (c.opened) {
            EXPECT_EQ(text(), "gr\xc3\xbc\xc3\x9f\x65\n");
            EXPECT_STREQ(pub->fi->path, dropped.c_str());
            EXPECT_STREQ(pub->fi->charset, "UTF-8");
            // The set was detected from the file, not forced by the user; the forced case has its
            // own test below.
            EXPECT_EQ(pub->fi->forced, 0);
            EXPECT_EQ(title(), "dropped.txt");
            EXPECT_FALSE(item_sensitive("/Edit/Undo"));
        } else {
            EXPECT_EQ(text(), "typed");
            EXPECT_EQ(title(), title_before);
            EXPECT_NE(std::string(pub->fi->path).find("notes.txt"), std::string::npos);
            EXPECT_TRUE(item_sensitive("/Edit/Undo"));
        }
    }
}

TEST_F(DndTest, DroppedFileIsReadInTheForcedSet) {
    // "Привет" in KOI8-R: not UTF-8, and nothing the C locale would detect as Cyrillic.
    const std::string dropped = write_temp("koi8.txt", "\xf0\xd2\xc9\xd7\xc5\xd4");
    pub->fi->charset = g_strdup("KOI8-R");
    pub->fi->forced = 1;
    ASSERT_TRUE(drop_files({dropped}));
    // Loading may finish after the drop has been delivered, so the title is the sign that the new
    // document is in place.
    ASSERT_TRUE(run_until([&] { return title() == "koi8.txt"; })) << title();
    EXPECT_EQ(text(), "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82");
    EXPECT_STREQ(pub->fi->charset, "KOI8-R");
    EXPECT_EQ(pub->fi->forced, 1);
}

TEST_F(DndTest, MoreThanTenFilesAskOnceBeforeOpening) {
    std::vector<std::string> files;
    // Eleven is the smallest count above the limit of ten.
    for (int i = 0; i < 11; i++)
        files.push_back(write_temp("many" + std::to_string(i) + ".txt", "file\n"));
    set_text("kept");
    auto seen = answer_next_dialog(GTK_RESPONSE_CANCEL);
    ASSERT_TRUE(drop_files(files));
    ASSERT_TRUE(run_until([&] { return seen->seen; }));
    EXPECT_EQ(seen->text, "Open 11 files, each in its own window?");
    flush();
    EXPECT_EQ(text(), "kept");
    // Cancel opens none of the files, not even the first in this window, so the document stays
    // untitled.
    EXPECT_EQ(pub->fi->path, nullptr);
}

TEST_F(DndTest, OnlyLocalFilesAreOpenedAndTheOthersNamedOnce) {
    const std::string local = write_temp("local.txt", "here\n");
    GCharPtr uri(g_filename_to_uri(local.c_str(), nullptr, nullptr));
    set_text("kept");
    auto seen = answer_next_dialog(GTK_RESPONSE_OK);
    // The second address has the file scheme but names another host, so the scheme alone does not
    // make it local. Both refused addresses share one message, in list order.
    ASSERT_TRUE(drop_uri_list("http://example.com/notes.txt\r\nfile://otherhost/etc/passwd\r\n" +
                              std::string(uri.get()) + "\r\n"));
    ASSERT_TRUE(run_until([&] { return seen->seen; }));
    EXPECT_EQ(seen->text, "Only local files can be opened. These were not opened:\n"
                          "http://example.com/notes.txt\nfile://otherhost/etc/passwd");
    ASSERT_TRUE(run_until([&] { return title() == "local.txt"; })) << title();
    EXPECT_EQ(text(), "here\n");

    // Nothing local: the message alone, and the document stays.
    seen = answer_next_dialog(GTK_RESPONSE_OK);
    ASSERT_TRUE(drop_uri_list("file://otherhost/tmp/x\r\n"));
    ASSERT_TRUE(run_until([&] { return seen->seen; }));
    // With one refused address the wording is singular, "This was" instead of "These were".
    EXPECT_EQ(seen->text, "Only local files can be opened. This was not opened:\n"
                          "file://otherhost/tmp/x");
    flush();
    EXPECT_EQ(text(), "here\n");
}

} // namespace
