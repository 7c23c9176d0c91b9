// SPDX-License-Identifier: GPL-2.0-or-later
// Piped text into the real main window at a small size limit: shown under it, refused with a
// message at it, the window then empty and usable; offered in the bar when it comes after the
// user changed the document.
#include "app/commands.h"
#include "app/piped_input.h"
#include "base/notice.h"
#include "file/stdin_reader.h"
#include "support/editor_fixture.h"

#include <csignal>
#include <gdk/gdkkeysyms.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr gsize LIMIT = 1000; // fits the pipe at once

class PipedInputTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        signal(SIGPIPE, SIG_IGN);
    }
    void TearDown() override {
        stdin_reader_stop();
        close_writer();
        if (notice_bar(window(), "stdin"))
            send_key(GDK_d, GDK_MOD1_MASK); // discarded, so that no later test is asked
        EditorTest::TearDown();
    }
    void close_writer() {
        if (writer_ >= 0)
            close(writer_);
        writer_ = -1;
    }
    // Reads bytes through the glue start-up uses; the writer is closed unless keep_open.
    void pipe_in(const std::string &bytes, bool keep_open) {
        close_writer();
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        writer_ = fds[1];
        piped_input_start(fds[0], LIMIT, nullptr); // it closes the reading end
        ASSERT_EQ(write(writer_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        if (!keep_open)
            close_writer();
    }
    int writer_ = -1;
};

TEST_F(PipedInputTest, TextUnderTheLimitIsShown) {
    std::string bytes(LIMIT - 1, 'a');
    pipe_in(bytes, false);
    ASSERT_TRUE(run_until([] { return !stdin_reader_running(); }));
    flush();
    EXPECT_EQ(text(), bytes);
    EXPECT_FALSE(gtk_text_buffer_get_modified(buffer()));
}

TEST_F(PipedInputTest, InputOrTextAtTheLimitIsRefusedAndTheWindowStaysUsable) {
    struct Case {
        const char *what;
        std::string bytes;
        bool keep_open; // a writer that never ends is refused all the same
    } cases[] = {
        {"bytes at the limit", std::string(LIMIT, 'a'), true},
        {"bytes beyond it", std::string(LIMIT + 1, 'a'), true},
        // Read as ISO-8859-1, each of these takes two bytes of text.
        {"text at the limit", std::string(LIMIT / 2, '\xE9'), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EditorTest::SetUp(); // an empty document again
        auto seen = answer_next_dialog(GTK_RESPONSE_OK);
        pipe_in(c.bytes, c.keep_open);
        ASSERT_TRUE(run_until([&] { return seen->seen && !stdin_reader_running(); }));
        flush();
        EXPECT_NE(seen->text.find("too large"), std::string::npos) << seen->text;
        EXPECT_EQ(text(), "");
        EXPECT_FALSE(gtk_text_buffer_get_modified(buffer()));
        EXPECT_EQ(title(), "(Untitled)");
        type_text("typed");
        EXPECT_EQ(text(), "typed");
    }
}

// The document taken before the input ends: the reading goes on to the end, and the text is
// then offered in the bar until answered, Alt+I inserting it at the cursor as one step that
// Undo takes back, Alt+D discarding it; the document is the user's meanwhile.
TEST_F(PipedInputTest, TextArrivingAfterTheDocumentChangedIsOfferedUntilAnswered) {
    struct Case {
        const char *what;
        bool open_file; // taken by opening a file rather than by typing
        guint key;
        const char *after;
    } cases[] = {
        {"typed, inserted", false, GDK_i, "mi12345\n67890\nne"},
        {"typed, discarded", false, GDK_d, "mine"},
        {"a file opened, inserted", true, GDK_i, "op12345\n67890\nened\n"},
    };
    const std::string opened = temp_dir() + "/opened.txt";
    ASSERT_TRUE(g_file_set_contents(opened.c_str(), "opened\n", -1, nullptr));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EditorTest::SetUp();
        pipe_in("12345\n", true);
        flush();
        if (c.open_file)
            ASSERT_TRUE(open_document(opened));
        else
            type_text("mine");
        const std::string before = text();
        ASSERT_EQ(write(writer_, "67890\n", 6), 6) << "the input is still read";
        close_writer();
        ASSERT_TRUE(run_until([] { return !stdin_reader_running(); }));
        flush();
        EXPECT_EQ(text(), before);
        EXPECT_STREQ(notice_text(window(), "stdin"),
                     "The text from standard input arrived after you changed the document: 12 "
                     "bytes.");
        EXPECT_EQ(notice_buttons("stdin"), (std::vector<std::string>{"_Insert It", "_Discard"}));
        EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(window())), view());

        place_cursor(2);
        send_key(c.key, GDK_MOD1_MASK);
        EXPECT_EQ(text(), c.after);
        EXPECT_EQ(notice_text(window(), "stdin"), nullptr);
        EXPECT_EQ(piped_input_before_quit(), 0) << "answered: Quit asks nothing";
        if (c.key != GDK_i)
            continue;
        EXPECT_EQ(cursor_offset(), 2 + 12) << "after the inserted text";
        EXPECT_TRUE(gtk_text_buffer_get_modified(buffer()));
        on_edit_undo();
        EXPECT_EQ(text(), before);
    }
}

// Quit, and closing the window, ask before piped text is lost unseen: text offered and not
// answered, or text still arriving. Cancel, the default, keeps the program and the text.
TEST_F(PipedInputTest, QuitWithPipedTextNotInsertedAsks) {
    for (bool ended : {true, false}) {
        SCOPED_TRACE(ended ? "offered" : "still arriving");
        EditorTest::SetUp();
        pipe_in("abc", true);
        if (ended) {
            type_text("x");
            close_writer();
            ASSERT_TRUE(run_until([] { return !stdin_reader_running(); }));
        } else {
            ASSERT_TRUE(run_until([] { return stdin_reader_count() == 3; }));
        }
        auto seen = answer_next_dialog(
            GTK_RESPONSE_NONE, [](GtkDialog *d) { send_key_to(GTK_WIDGET(d), GDK_Return); });
        EXPECT_TRUE(on_file_quit()) << "the quit is cancelled";
        EXPECT_EQ(seen->text, "The text from standard input (3 bytes) has not been inserted. "
                              "Quit and discard it?");
        EXPECT_EQ(seen->buttons, (std::vector<std::string>{"_Cancel", "_Discard"}));
        EXPECT_EQ(notice_text(window(), "stdin") != nullptr, ended);
        answer_next_dialog(GTK_RESPONSE_ACCEPT);
        EXPECT_EQ(piped_input_before_quit(), 0) << "Discard lets the quit go on";
        if (ended)
            send_key(GDK_d, GDK_MOD1_MASK); // the bar's own Discard, for the next case
    }
    // An input that brings nothing asks nothing.
    stdin_reader_stop();
    EditorTest::SetUp();
    pipe_in("", true);
    flush();
    EXPECT_EQ(piped_input_before_quit(), 0);
}

// Refused at the limit after typing: told in the bar, the typed text kept.
TEST_F(PipedInputTest, InputAtTheLimitAfterTypingIsToldInTheBar) {
    pipe_in("", true);
    type_text("mine");
    ASSERT_EQ(write(writer_, std::string(LIMIT, 'a').data(), LIMIT), ssize_t(LIMIT));
    ASSERT_TRUE(run_until([] { return !stdin_reader_running(); }));
    EXPECT_EQ(text(), "mine");
    const gchar *notice = notice_text(window(), "stdin");
    ASSERT_NE(notice, nullptr);
    EXPECT_NE(std::string(notice).find("too large"), std::string::npos) << notice;
    notice_hide(window(), "stdin");
}

} // namespace
