// Reading a pipe from the main loop: late, in pieces, with zero bytes, given up.
#include "file/stdin_reader.h"

#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

struct Result {
    bool done = false;
    bool failed = false;
    std::string bytes;
};

void record(const gchar *bytes, gsize len, gpointer data) {
    auto *r = static_cast<Result *>(data);
    r->done = true;
    r->failed = bytes == nullptr;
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
    stdin_reader_start(fds_[0], record, &r);
    run_loop_for(100);
    EXPECT_FALSE(r.done); // nothing written yet: the loop goes on
    EXPECT_TRUE(stdin_reader_running());
    const std::string zero("a\0b", 3);
    write_text(zero);
    // More than one read's worth, written while the loop drains the pipe.
    std::string piece(32 * 1024, 'x');
    for (int i = 0; i < 20; i++) {
        write_text(piece);
        run_loop_for(5);
        EXPECT_FALSE(r.done);
    }
    close_writer();
    ASSERT_TRUE(run_until_done(r));
    EXPECT_FALSE(r.failed);
    ASSERT_EQ(r.bytes.size(), 3 + 20 * piece.size());
    EXPECT_EQ(r.bytes.substr(0, 3), zero);
    EXPECT_FALSE(stdin_reader_running());
}

TEST_F(StdinReaderTest, EmptyInputEndsAtOnce) {
    Result r;
    close_writer();
    stdin_reader_start(fds_[0], record, &r);
    ASSERT_TRUE(run_until_done(r));
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.bytes, "");
}

TEST_F(StdinReaderTest, StoppedReadingLetsTheWriterFail) {
    Result r;
    stdin_reader_start(fds_[0], record, &r);
    write_text("first");
    run_loop_for(50);
    stdin_reader_stop();
    EXPECT_FALSE(stdin_reader_running());
    signal(SIGPIPE, SIG_IGN);
    EXPECT_EQ(write(fds_[1], "more", 4), -1); // no reader is left
    run_loop_for(50);
    EXPECT_FALSE(r.done);
}

} // namespace
