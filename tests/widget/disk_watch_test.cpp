// SPDX-License-Identifier: GPL-2.0-or-later
// Another program's changes to the open file: the bar at focus-in, answered Reload and Keep,
// and the question at Save, for a document with and without changes of its own.
#include "app/commands.h"
#include "app/disk_watch.h"
#include "base/gptr.h"
#include "base/notice.h"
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
#include <gdk/gdkkeysyms.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char OLD_BYTES[] = "first line\nsecond line\n";
constexpr char TYPED[] = "typed ";

// g_file_set_contents() writes a temporary file and renames it over the target, so an existing
// file is replaced and not written in place. The ASSERT leaves only this function, not the test.
void put(const std::string &path, const std::string &bytes) {
    ASSERT_TRUE(g_file_set_contents(path.c_str(), bytes.data(), gssize(bytes.size()), nullptr));
}

// What another program does to the file, and the bytes it leaves.
struct Change {
    const char *what;
    std::function<void(const std::string &path)> apply;
    const char *bytes_after; // null: no file
    bool tells;              // a change worth the bar
};

const Change changes[] = {
    {"same size, other bytes, old times put back",
     [](const std::string &p) {
         // One byte is overwritten in place, so the size stays at 23 and the inode is the same.
         // Access and modification times are then put back to the nanosecond, which leaves the
         // contents and the inode's change time as the only traces.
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
         // The new file is made beside the old one, so the rename stays within one file system and
         // swaps the file in a single step. The CR LF also gives the reload another line ending to
         // detect.
         put(p + ".new", "replaced\r\n");
         ASSERT_EQ(rename((p + ".new").c_str(), p.c_str()), 0);
     },
     "replaced\r\n", true},
    {"deleted", [](const std::string &p) { unlink(p.c_str()); }, nullptr, true},
    {"touched",
     [](const std::string &p) {
         struct timespec later[2] = {{0, UTIME_NOW}, {2000000000, 5}};
         ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), later, 0), 0);
     },
     OLD_BYTES, false},
};

constexpr char CHANGED_TEXT[] = "'watched.txt' was changed by another program.";
constexpr char GONE_TEXT[] = "'watched.txt' was deleted or moved by another program. Its text is "
                             "now only in this window; Save writes the file again.";

class DiskWatchTest : public EditorTest {
  public: // for the cases' lambdas
    void SetUp() override {
        EditorTest::SetUp();
        path_ = temp_dir() + "/watched.txt";
        put(path_, OLD_BYTES);
        ASSERT_TRUE(open_document(path_));
        ASSERT_EQ(bar_text(), "") << "a new document leaves no bar";
    }
    void type_change() {
        place_cursor(0);
        type_text(TYPED);
        ASSERT_TRUE(gtk_text_buffer_get_modified(buffer()));
    }
    // The look at focus-in.
    static void focus_in() {
        disk_watch_check();
        flush();
    }
    static std::string bar_text() {
        const gchar *t = notice_text(pub->mw->window, "disk");
        return t ? t : "";
    }
    static GtkMessageType bar_type() {
        return gtk_info_bar_get_message_type(GTK_INFO_BAR(notice_bar(pub->mw->window, "disk")));
    }
    std::string path_;
};

// The reload text for the bytes another program left, as the editor shows them.
std::string shown(const char *bytes) {
    // Each pass removes the CR of the first CR LF left, so the search ends when no pair remains:
    // "replaced\r\n" becomes "replaced\n". A CR standing alone would be kept.
    std::string s = bytes;
    for (size_t at; (at = s.find("\r\n")) != std::string::npos;)
        s.erase(at, 1);
    return s;
}

// The bar tells of the change, takes no keys, and Alt+R or Alt+K answers it; a file gone is
// told in the same bar. Nothing asks: the bar stays until answered.
TEST_F(DiskWatchTest, FocusInShowsTheBarWhichReloadOrKeepAnswers) {
    for (guint key : {GDK_r, GDK_k}) {
        for (const Change &c : changes) {
            SCOPED_TRACE(std::string(c.what) + (key == GDK_r ? ", reload" : ", keep"));
            SetUp();
            c.apply(path_);
            focus_in();
            if (!c.tells) {
                EXPECT_EQ(bar_text(), "");
                EXPECT_EQ(title(), "watched.txt");
                continue;
            }
            if (!c.bytes_after) {
                EXPECT_EQ(bar_text(), GONE_TEXT);
                EXPECT_EQ(bar_type(), GTK_MESSAGE_WARNING);
                EXPECT_EQ(notice_buttons("disk"), (std::vector<std::string>{"_Close"}));
                EXPECT_EQ(title(), "(watched.txt)");
                continue;
            }
            EXPECT_EQ(bar_text(), CHANGED_TEXT);
            EXPECT_EQ(bar_type(), GTK_MESSAGE_INFO);
            EXPECT_EQ(notice_buttons("disk"),
                      (std::vector<std::string>{"_Reload", "_Keep This Text"}));
            type_text("ab");
            EXPECT_EQ(text(), "ab" + std::string(OLD_BYTES)) << "typing goes into the text";
            EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(window())), view());
            EXPECT_EQ(bar_type(), GTK_MESSAGE_WARNING) << "a reload would replace the typing";
            on_edit_undo();
            EXPECT_EQ(bar_type(), GTK_MESSAGE_INFO);
            focus_in();
            EXPECT_EQ(bar_text(), CHANGED_TEXT) << "stays until answered";

            send_key(key, GDK_MOD1_MASK);
            EXPECT_EQ(bar_text(), "");
            EXPECT_EQ(text(), key == GDK_r ? shown(c.bytes_after) : OLD_BYTES);
            if (key == GDK_r) { // the line ending is detected again
                EXPECT_EQ(pub->fi->lineend,
                          strstr(c.bytes_after, "\r\n") ? LINEEND_CR_LF : LINEEND_LF);
            }
            EXPECT_FALSE(gtk_text_buffer_get_modified(buffer()));
            EXPECT_EQ(title(), "watched.txt");
            focus_in();
            EXPECT_EQ(bar_text(), "") << "told once per change";
        }
    }
}

// Reload from the bar with changes of the user's replaces them as one step that Undo takes
// back, with no question: the button is the answer, and nothing is lost.
TEST_F(DiskWatchTest, ReloadFromTheBarOfAModifiedDocumentIsOneUndoStep) {
    type_change();
    const std::string mine = std::string(TYPED) + OLD_BYTES;
    put(path_, "theirs\n");
    focus_in();
    EXPECT_EQ(bar_type(), GTK_MESSAGE_WARNING);
    send_key(GDK_r, GDK_MOD1_MASK);
    EXPECT_EQ(text(), "theirs\n");
    EXPECT_FALSE(gtk_text_buffer_get_modified(buffer()));
    EXPECT_EQ(title(), "watched.txt");
    on_edit_undo();
    EXPECT_EQ(text(), mine);
    EXPECT_TRUE(gtk_text_buffer_get_modified(buffer()));
    on_edit_undo();
    EXPECT_EQ(text(), OLD_BYTES) << "the typing is a step of its own";
}

// The bar goes by itself when what it tells is no longer so: the file back as it was read,
// the document saved, or another document made current.
TEST_F(DiskWatchTest, TheBarGoesWhenItNoLongerHolds) {
    struct Case {
        const char *what;
        std::function<void(DiskWatchTest *)> act;
    } cases[] = {
        {"the same bytes put back",
         [](DiskWatchTest *t) {
             put(t->path_, OLD_BYTES);
             focus_in();
         }},
        {"saved over the change",
         [](DiskWatchTest *t) {
             t->type_change();
             answer_next_dialog(GTK_RESPONSE_YES); // overwrite the other program's change
             EXPECT_EQ(on_file_save(), 0);
         }},
        {"closed", [](DiskWatchTest *) { on_file_close(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        put(path_, "theirs\n");
        focus_in();
        ASSERT_EQ(bar_text(), CHANGED_TEXT);
        c.act(this);
        EXPECT_EQ(bar_text(), "");
    }
    // A file gone and back with other bytes: the bar says each in turn.
    SetUp();
    unlink(path_.c_str());
    focus_in();
    EXPECT_EQ(bar_text(), GONE_TEXT);
    put(path_, "theirs\n");
    focus_in();
    EXPECT_EQ(bar_text(), CHANGED_TEXT);
    EXPECT_EQ(title(), "watched.txt");
    // Gone, then saved again: nothing to ask and nothing left to tell.
    unlink(path_.c_str());
    focus_in();
    EXPECT_EQ(bar_text(), GONE_TEXT);
    EXPECT_EQ(on_file_save(), 0);
    EXPECT_EQ(file_bytes(path_), OLD_BYTES);
    EXPECT_EQ(bar_text(), "");
    EXPECT_EQ(title(), "watched.txt");
}

TEST_F(DiskWatchTest, SaveAsksBeforeOverwritingAnotherProgramsChange) {
    for (bool kept_at_focus_in : {false, true}) {
        for (gint response : {GTK_RESPONSE_YES, GTK_RESPONSE_NO}) {
            for (const Change &c : changes) {
                SCOPED_TRACE(c.what);
                SetUp();
                type_change();
                const std::string mine = std::string(TYPED) + OLD_BYTES;
                c.apply(path_);
                const bool changed = c.tells && c.bytes_after;
                if (kept_at_focus_in) {
                    focus_in();
                    if (changed)
                        send_key(GDK_k, GDK_MOD1_MASK); // keep the document as it is
                }
                std::shared_ptr<SeenDialog> seen;
                if (changed)
                    seen = answer_next_dialog(response);
                gint result = on_file_save();
                const bool written = !changed || response == GTK_RESPONSE_YES;
                if (changed) {
                    EXPECT_EQ(seen->text, "'watched.txt' was changed by another program since "
                                          "it was opened. Overwrite it?");
                }
                EXPECT_EQ(result, written ? 0 : -1);
                EXPECT_EQ(file_bytes(path_), written ? mine : c.bytes_after);
                EXPECT_EQ(gtk_text_buffer_get_modified(buffer()), !written);
                if (!written)
                    continue;
                // The program's own save is no change: neither the bar nor the question.
                EXPECT_EQ(title(), "watched.txt");
                EXPECT_EQ(bar_text(), "");
                focus_in();
                EXPECT_EQ(bar_text(), "");
                type_text("x");
                EXPECT_EQ(on_file_save(), 0);
                EXPECT_EQ(pending_answers(), 0u);
            }
        }
    }
}

TEST_F(DiskWatchTest, UntitledAndRealFocusEvents) {
    // The real focus-in event leads to the look.
    put(path_, "changed by another program\n");
    GdkEvent *event = gdk_event_new(GDK_FOCUS_CHANGE);
    event->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window())));
    event->focus_change.in = TRUE;
    gtk_widget_send_focus_change(window(), event);
    gdk_event_free(event);
    EXPECT_TRUE(run_until([&] { return bar_text() == CHANGED_TEXT; }));

    // An untitled document has no file to look at.
    on_file_close();
    put(path_, "again\n");
    focus_in();
    EXPECT_EQ(bar_text(), "");
    EXPECT_EQ(text(), "");
}

} // namespace
