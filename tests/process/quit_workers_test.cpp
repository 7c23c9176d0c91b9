// SPDX-License-Identifier: GPL-2.0-or-later
// Quit while each kind of worker runs: the start's read of the file named, the read of a large
// file's rest in parts, the digest of what was read, the list of recent files, a draft being
// written. The program ends at once with its own status; under the sanitizers nothing may be
// found, which would end it with the status they are given here.
#include "support/draft_support.h"
#include "support/files.h"
#include "support/process.h"

#include <gtest/gtest.h>
#include <string>

namespace {

constexpr int FOUND = 86; // the sanitizers' status when they find something

VellitProcess::Options options(const std::vector<std::string> &args) {
    VellitProcess::Options o;
    o.args = args;
    for (const char *name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        const std::string given = g_getenv(name) ? g_getenv(name) : "";
        o.env[name] = given + (given.empty() ? "" : ":") + "exitcode=" + std::to_string(FOUND);
    }
    return o;
}

class QuitWorkers : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new std::string(make_temp_dir());
        std::string text;
        for (int n = 0; text.size() < (gsize(100) << 20); n++)
            text += "line " + std::to_string(n) + " of a file that workers read for a while\n";
        write_file(large(), text);
        write_file(small(), "a small file\n");
    }
    static std::string large() { return *dir_ + "/large.txt"; }
    static std::string small() { return *dir_ + "/small.txt"; }
    static std::string *dir_;
};
std::string *QuitWorkers::dir_ = nullptr;

// The display cannot be opened while the start's worker reads the file named.
TEST_F(QuitWorkers, TheStartsReadWhenNoDisplayOpens) {
    VellitProcess::Options o = options({large()});
    o.env["DISPLAY"] = "";
    VellitProcess p(o);
    EXPECT_EQ(p.wait_exit(60000), 1);
}

// Quit as the window shows, then later and later: while the rest is read in parts, while it
// goes in and its digest is taken, while the recent files are written.
TEST_F(QuitWorkers, QuitWhileTheFileIsRead) {
    struct Case {
        std::string file;
        int after_ms;
    } cases[] = {{large(), 0}, {large(), 300}, {large(), 1000}, {small(), 0}, {small(), 100}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file + " quit after " + std::to_string(c.after_ms) + " ms");
        VellitProcess p(options({c.file}));
        ASSERT_FALSE(p.wait_window(60000).empty());
        g_usleep(gulong(c.after_ms) * 1000);
        p.key("ctrl+q");
        EXPECT_EQ(p.wait_exit(60000), 0);
    }
}

// Typed at once, drafted once the text is in: Quit, No, while the draft is being copied or
// written.
TEST_F(QuitWorkers, QuitWhileADraftIsWritten) {
    VellitProcess p(options({large()}));
    ASSERT_FALSE(p.wait_window(60000).empty());
    p.type("x");
    // Its file is there from the start of the write.
    ASSERT_TRUE(
        wait_for([&] { return !folder_names(drafts_folder(p.state_home())).empty(); }, 60000));
    p.key("ctrl+q");
    answer_question(p, "alt+n"); // No: quit without saving
    EXPECT_EQ(p.wait_exit(60000), 0);
}

} // namespace
