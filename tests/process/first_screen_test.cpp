// SPDX-License-Identifier: GPL-2.0-or-later
// A large file named at the start is shown in two steps. Quitting or closing the window while
// the rest of it is still going into the buffer ends the program once it is in, and nothing is
// written: not the file, nothing beside it, no draft.
#include "support/draft_support.h"
#include "support/files.h"
#include "support/process.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(FirstScreen, QuitOrCloseDuringTheLoadWritesNothing) {
    std::string text;
    for (int n = 0; text.size() < (gsize(60) << 20); n++)
        text += "line " + std::to_string(n) + " of a file that takes a while to go in\n";
    struct Case {
        const char *what;
        const char *keys;
    } cases[] = {{"quit", "ctrl+q"}, {"close the window", "alt+F4"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = make_temp_dir();
        const std::string file = dir + "/large.txt";
        write_file(file, text);
        VellitProcess::Options options;
        options.args = {file};
        VellitProcess p(options);
        // The window shows with the first screen, before the rest is in.
        ASSERT_FALSE(p.wait_window().empty());
        p.key(c.keys);
        EXPECT_EQ(p.wait_exit(60000), 0);
        EXPECT_TRUE(file_bytes(file) == text);
        EXPECT_EQ(folder_names(dir), std::set<std::string>{"large.txt"});
        EXPECT_TRUE(draft_files(p.state_home()).empty());
    }
}

} // namespace
