// SPDX-License-Identifier: GPL-2.0-or-later
// Reading a pipe from the main loop: late, in pieces, with zero bytes, given up, at the size
// limit; and the text the bytes give.
#include "file/stdin_reader.h"

#include "support/temp_dir.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

// Far above what any test writes.
constexpr gsize NO_LIMIT = G_MAXINT;

struct Result {
    bool done = false;
    StdinReaderEnd end = StdinReaderEnd::FAILED;
    bool got_bytes = false;
    std::string bytes;
};

void record(StdinReaderEnd end, const gchar *bytes, gsize len, gpointer data) {
    auto *r = static_cast<Result *>(data);
    r->done = true;
    r->end = end;
    r->got_bytes = bytes != nullptr;
    if (bytes) {
        EXPECT_EQ(bytes[len], '\0');
        r->bytes.assign(bytes, len);
    }
}

void run_loop_for(int ms) {
    gint64 end = g_get_monotonic_time() + ms * 1000;
    while (g_get_monotonic_time() < end)
        g_main_context_iteration(nullptr, FALSE);
}

bool run_until_done(const Result &r) {
    gint64 end = g_get_monotonic_time() + 5000 * 1000;
    while (!r.done && g_get_monotonic_time() < end)
        g_main_context_iteration(nullptr, FALSE);
    return r.done;
}

class StdinReaderTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(pipe(fds_), 0); }
    void TearDown() override {
        stdin_reader_stop();
        if (fds_[1] >= 0)
            close(fds_[1]);
    }
    void write_text(const std::string &s) {
        ASSERT_EQ(write(fds_[1], s.data(), s.size()), ssize_t(s.size()));
    }
    void close_writer() {
        close(fds_[1]);
        fds_[1] = -1;
    }
    int fds_[2] = {-1, -1};
};

TEST_F(StdinReaderTest, WaitsForLateInputInPiecesUntilTheEnd) {
    Result r;
    stdin_reader_start(fds_[0], NO_LIMIT, record, &r);
    run_loop_for(100);
    EXPECT_FALSE(r.done); // nothing written yet: the loop goes on
    EXPECT_TRUE(stdin_reader_running());
    const std::string zero("a\0b", 3);
    write_text(zero);
    // What has been read so far is counted, zero bytes too.
    const gint64 end = g_get_monotonic_time() + 5000 * 1000;
    while (stdin_reader_count() < 3 && g_get_monotonic_time() < end)
        g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(stdin_reader_count(), 3u);
    // More than one read's worth, written while the loop drains the pipe.
    std::string piece(32 * 1024, 'x');
    for (int i = 0; i < 20; i++) {
        write_text(piece);
        run_loop_for(5);
        EXPECT_FALSE(r.done);
    }
    close_writer();
    ASSERT_TRUE(run_until_done(r));
    EXPECT_EQ(r.end, StdinReaderEnd::DONE);
    ASSERT_EQ(r.bytes.size(), 3 + 20 * piece.size());
    EXPECT_EQ(r.bytes.substr(0, 3), zero);
    EXPECT_FALSE(stdin_reader_running());
    EXPECT_EQ(stdin_reader_count(), 0u);
}

TEST_F(StdinReaderTest, EmptyInputEndsAtOnce) {
    Result r;
    close_writer();
    stdin_reader_start(fds_[0], NO_LIMIT, record, &r);
    ASSERT_TRUE(run_until_done(r));
    EXPECT_EQ(r.end, StdinReaderEnd::DONE);
    EXPECT_TRUE(r.got_bytes);
    EXPECT_EQ(r.bytes, "");
}

TEST_F(StdinReaderTest, StoppedReadingLetsTheWriterFail) {
    Result r;
    stdin_reader_start(fds_[0], NO_LIMIT, record, &r);
    write_text("first");
    run_loop_for(50);
    stdin_reader_stop();
    EXPECT_FALSE(stdin_reader_running());
    signal(SIGPIPE, SIG_IGN);
    EXPECT_EQ(write(fds_[1], "more", 4), -1); // no reader is left
    run_loop_for(50);
    EXPECT_FALSE(r.done);
}

// An input of the limit or more ends at the limit, even while its writer goes on, and the
// writer then fails; one byte less is read whole.
TEST_F(StdinReaderTest, InputAtTheLimitIsRefusedWithoutWaitingForItsEnd) {
    constexpr gsize LIMIT = 300 * 1024; // more than one read's worth
    signal(SIGPIPE, SIG_IGN);
    struct Case {
        gsize written;
        bool closed;
        StdinReaderEnd end;
    } cases[] = {
        {LIMIT - 1, true, StdinReaderEnd::DONE},
        {LIMIT, false, StdinReaderEnd::TOO_LARGE},
        {LIMIT + 1, false, StdinReaderEnd::TOO_LARGE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.written);
        if (fds_[1] < 0) {
            ASSERT_EQ(pipe(fds_), 0);
        }
        Result r;
        stdin_reader_start(fds_[0], LIMIT, record, &r);
        // Written while the loop drains the pipe, which holds less than the limit.
        const std::string piece(16 * 1024, 'y');
        for (gsize sent = 0; sent < c.written;) {
            gsize n = MIN(piece.size(), c.written - sent);
            ASSERT_EQ(write(fds_[1], piece.data(), n), ssize_t(n));
            sent += n;
            run_loop_for(2);
        }
        if (c.closed)
            close_writer();
        ASSERT_TRUE(run_until_done(r));
        EXPECT_EQ(r.end, c.end);
        EXPECT_FALSE(stdin_reader_running());
        if (c.end == StdinReaderEnd::DONE) {
            EXPECT_EQ(r.bytes.size(), c.written);
            continue;
        }
        EXPECT_FALSE(r.got_bytes);
        EXPECT_EQ(write(fds_[1], "more", 4), -1); // reading stopped for good
        close_writer();
    }
}

// A file redirected to the input is refused by its size, before a byte of it is read.
TEST(StdinReaderFile, FileAtTheLimitIsRefusedUnread) {
    constexpr gsize LIMIT = 1000;
    const TempDir dir("vellit-stdin-XXXXXX");
    const std::string path = dir.path() + "/input";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    const std::string bytes(LIMIT + 10, 'z');
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    struct Case {
        off_t from; // where the input starts, as a shell leaves it after a read
        StdinReaderEnd end;
    } cases[] = {{0, StdinReaderEnd::TOO_LARGE}, {11, StdinReaderEnd::DONE}};
    for (const Case &c : cases) {
        int input = open(path.c_str(), O_RDONLY);
        ASSERT_GE(input, 0);
        ASSERT_EQ(lseek(input, c.from, SEEK_SET), c.from);
        int shared = dup(input); // shares the offset, and outlives the reader's descriptor
        Result r;
        stdin_reader_start(input, LIMIT, record, &r);
        ASSERT_TRUE(run_until_done(r));
        EXPECT_EQ(r.end, c.end) << c.from;
        off_t end = c.end == StdinReaderEnd::DONE ? off_t(bytes.size()) : c.from;
        EXPECT_EQ(lseek(shared, 0, SEEK_CUR), end) << c.from;
        close(shared);
    }
    close(fd);
}

TEST(StdinReaderDecode, TextOfAnyBytesIsValidAndWithinTheLimit) {
    struct Case {
        std::string bytes;
        const char *charset;
        gsize limit;
        const char *text; // null: refused
    } cases[] = {
        {"one line\n", "UTF-8", NO_LIMIT, "one line\n"},
        {"caf\xE9\n", "UTF-8", NO_LIMIT, "caf\xC3\xA9\n"}, // not UTF-8: read as ISO-8859-1
        {"\xF0\xD2\xC9", "KOI8-R", NO_LIMIT, "\xD0\x9F\xD1\x80\xD0\xB8"},
        {std::string("before\0after", 12), "UTF-8", NO_LIMIT, "before"},
        {"", "UTF-8", NO_LIMIT, ""},
        // An obsolete five-byte form passes the converter but no text buffer.
        {"\xF8\x88\x80\x80\x80", "UTF-8", NO_LIMIT, "\xC3\xB8\xC2\x88\xC2\x80\xC2\x80\xC2\x80"},
        {"no such set", "NO-SUCH-SET", NO_LIMIT, "no such set"},
        // The text is measured, not the bytes: ISO-8859-1 doubles these.
        {"\xE9\xE9\xE9", "UTF-8", 7, "\xC3\xA9\xC3\xA9\xC3\xA9"},
        {"\xE9\xE9\xE9", "UTF-8", 6, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        gchar *text = stdin_reader_decode(c.bytes.data(), c.bytes.size(), c.charset, c.limit);
        if (!c.text) {
            EXPECT_EQ(text, nullptr);
            continue;
        }
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, c.text);
        g_free(text);
    }
}

} // namespace
