// SPDX-License-Identifier: GPL-2.0-or-later
// Piped text into the real main window at a small size limit: shown under it, refused with a
// message at it, the window then empty and usable.
#include "app/startup.h"
#include "base/notice.h"
#include "file/stdin_reader.h"
#include "support/editor_fixture.h"

#include <csignal>
#include <unistd.h>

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
        startup_read_piped(fds[0], LIMIT); // it closes the reading end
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

// Typing before the input ends stops the reading: what was read is not mixed into the typed
// text, and a notice says how much it was. An input that had brought nothing says nothing.
TEST_F(PipedInputTest, ChangedBeforeTheInputEndsIsToldOnce) {
    notice_hide(window(), "stdin");
    pipe_in("", true);
    type_text("a");
    EXPECT_FALSE(stdin_reader_running());
    EXPECT_EQ(notice_text(window(), "stdin"), nullptr);

    EditorTest::SetUp();
    pipe_in("12345", true);
    flush();
    type_text("mine");
    EXPECT_FALSE(stdin_reader_running());
    EXPECT_EQ(text(), "mine");
    const gchar *notice = notice_text(window(), "stdin");
    ASSERT_NE(notice, nullptr);
    EXPECT_NE(std::string(notice).find("not shown"), std::string::npos) << notice;
    EXPECT_NE(std::string(notice).find("5 bytes had been read"), std::string::npos) << notice;
    EXPECT_EQ(write(writer_, "more", 4), -1) << "the writer learns that nobody reads";
    notice_hide(window(), "stdin");
}

} // namespace
