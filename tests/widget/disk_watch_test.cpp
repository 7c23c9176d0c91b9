// SPDX-License-Identifier: GPL-2.0-or-later
// Another program's changes to the open file, at focus-in and at Save, for a document with
// and without changes of its own, answered Yes and No.
#include "app/commands.h"
#include "app/disk_watch.h"
#include "base/gptr.h"
#include "file/file.h"
#include "file/lineend.h"
#include "support/editor_fixture.h"
#include "support/files.h"
#include "view/undo.h"
#include "view/view.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char OLD_BYTES[] = "first line\nsecond line\n";
constexpr char TYPED[] = "typed ";

void put(const std::string &path, const std::string &bytes) {
    ASSERT_TRUE(g_file_set_contents(path.c_str(), bytes.data(), gssize(bytes.size()), nullptr));
}

// What another program does to the file, and the bytes it leaves.
struct Change {
    const char *what;
    std::function<void(const std::string &path)> apply;
    const char *bytes_after; // null: no file
    bool asks;               // a change worth a question
};

const Change changes[] = {
    {"same size, other bytes, old times put back",
     [](const std::string &p) {
         struct stat st;
         ASSERT_EQ(stat(p.c_str(), &st), 0);
         int fd = open(p.c_str(), O_WRONLY);
         ASSERT_EQ(pwrite(fd, "F", 1, 0), 1);
         close(fd);
         struct timespec times[2] = {st.st_atim, st.st_mtim};
         ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
     },
     "First line\nsecond line\n", true},
    {"an append",
     [](const std::string &p) {
         FILE *fp = fopen(p.c_str(), "a");
         fputs("third line\n", fp);
         fclose(fp);
     },
     "first line\nsecond line\nthird line\n", true},
    {"replaced by rename",
     [](const std::string &p) {
         put(p + ".new", "replaced\r\n");
         ASSERT_EQ(rename((p + ".new").c_str(), p.c_str()), 0);
     },
     "replaced\r\n", true},
    {"deleted", [](const std::string &p) { unlink(p.c_str()); }, nullptr, false},
    {"touched",
     [](const std::string &p) {
         struct timespec later[2] = {{0, UTIME_NOW}, {2000000000, 5}};
         ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), later, 0), 0);
     },
     OLD_BYTES, false},
};

class DiskWatchTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        path_ = temp_dir() + "/watched.txt";
        put(path_, OLD_BYTES);
        ASSERT_TRUE(open_document(path_));
    }
    void type_change() {
        place_cursor(0);
        type_text(TYPED);
        ASSERT_TRUE(gtk_text_buffer_get_modified(buffer()));
    }
    // The look at focus-in, answered with response when it asks.
    std::shared_ptr<SeenDialog> focus_in(gint response, bool expect_question) {
        std::shared_ptr<SeenDialog> seen;
        if (expect_question)
            seen = answer_next_dialog(response);
        disk_watch_check();
        flush();
        return seen;
    }
    std::string path_;
};

// The reload text for the bytes another program left, as the editor shows them.
std::string shown(const char *bytes) {
    std::string s = bytes;
    for (size_t at; (at = s.find("\r\n")) != std::string::npos;)
        s.erase(at, 1);
    return s;
}

TEST_F(DiskWatchTest, FocusInOnUnmodifiedDocument) {
    for (gint response : {GTK_RESPONSE_YES, GTK_RESPONSE_NO}) {
        for (const Change &c : changes) {
            SetUp();
            c.apply(path_);
            auto seen = focus_in(response, c.asks);
            const bool reloaded = c.asks && response == GTK_RESPONSE_YES;
            if (c.asks) {
                EXPECT_EQ(seen->text, "'watched.txt' was changed by another program. Reload it?")
                    << c.what;
            }
            EXPECT_EQ(text(), reloaded ? shown(c.bytes_after) : OLD_BYTES) << c.what;
            if (reloaded) { // the line ending is detected again
                EXPECT_EQ(pub->fi->lineend,
                          strstr(c.bytes_after, "\r\n") ? LINEEND_CR_LF : LINEEND_LF);
            }
            EXPECT_FALSE(gtk_text_buffer_get_modified(buffer())) << c.what;
            EXPECT_EQ(title(), c.bytes_after ? "watched.txt" : "(watched.txt)") << c.what;
            focus_in(GTK_RESPONSE_NONE, false); // asked once per change
            EXPECT_EQ(pending_answers(), 0u) << c.what;
        }
    }
}

TEST_F(DiskWatchTest, FocusInOnModifiedDocumentReloadsAsOneUndoStep) {
    for (gint response : {GTK_RESPONSE_YES, GTK_RESPONSE_NO}) {
        for (const Change &c : changes) {
            SetUp();
            type_change();
            const std::string mine = std::string(TYPED) + OLD_BYTES;
            c.apply(path_);
            auto seen = focus_in(response, c.asks);
            if (!c.asks) {
                EXPECT_EQ(text(), mine) << c.what;
                EXPECT_EQ(title(), c.bytes_after ? "*watched.txt" : "*(watched.txt)") << c.what;
                continue;
            }
            EXPECT_EQ(seen->text, "'watched.txt' was changed by another program. Reload it? The "
                                  "changes in this window would be replaced; Undo brings them "
                                  "back.")
                << c.what;
            if (response == GTK_RESPONSE_NO) {
                EXPECT_EQ(text(), mine) << c.what;
                continue;
            }
            EXPECT_EQ(text(), shown(c.bytes_after)) << c.what;
            EXPECT_FALSE(gtk_text_buffer_get_modified(buffer())) << c.what;
            EXPECT_EQ(title(), "watched.txt") << c.what;
            on_edit_undo();
            EXPECT_EQ(text(), mine) << c.what;
            EXPECT_TRUE(gtk_text_buffer_get_modified(buffer())) << c.what;
            on_edit_undo();
            EXPECT_EQ(text(), OLD_BYTES) << c.what << ": the typing is a step of its own";
        }
    }
}

TEST_F(DiskWatchTest, SaveAsksBeforeOverwritingAnotherProgramsChange) {
    for (bool seen_at_focus_in : {false, true}) {
        for (gint response : {GTK_RESPONSE_YES, GTK_RESPONSE_NO}) {
            for (const Change &c : changes) {
                SetUp();
                type_change();
                const std::string mine = std::string(TYPED) + OLD_BYTES;
                c.apply(path_);
                if (seen_at_focus_in)
                    focus_in(GTK_RESPONSE_NO, c.asks); // keep the document as it is
                std::shared_ptr<SeenDialog> seen;
                if (c.asks)
                    seen = answer_next_dialog(response);
                gint result = on_file_save();
                const bool written = !c.asks || response == GTK_RESPONSE_YES;
                if (c.asks) {
                    EXPECT_EQ(seen->text, "'watched.txt' was changed by another program since "
                                          "it was opened. Overwrite it?")
                        << c.what;
                }
                EXPECT_EQ(result, written ? 0 : -1) << c.what;
                EXPECT_EQ(file_bytes(path_), written ? mine : c.bytes_after) << c.what;
                EXPECT_EQ(gtk_text_buffer_get_modified(buffer()), !written) << c.what;
                if (!written)
                    continue;
                // The program's own save is no change: neither question comes.
                EXPECT_EQ(title(), "watched.txt") << c.what;
                focus_in(GTK_RESPONSE_NONE, false);
                type_text("x");
                EXPECT_EQ(on_file_save(), 0) << c.what;
                EXPECT_EQ(pending_answers(), 0u) << c.what;
            }
        }
    }
}

TEST_F(DiskWatchTest, UntitledAndRealFocusEvents) {
    // The real focus-in event leads to the look.
    put(path_, "changed by another program\n");
    auto seen = answer_next_dialog(GTK_RESPONSE_YES);
    GdkEvent *event = gdk_event_new(GDK_FOCUS_CHANGE);
    event->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window())));
    event->focus_change.in = TRUE;
    gtk_widget_send_focus_change(window(), event);
    gdk_event_free(event);
    EXPECT_TRUE(run_until([&] { return text() == "changed by another program\n"; }));
    EXPECT_TRUE(seen->seen);

    // An untitled document has no file to look at.
    on_file_close();
    put(path_, "again\n");
    focus_in(GTK_RESPONSE_NONE, false);
    EXPECT_EQ(text(), "");
}

} // namespace
