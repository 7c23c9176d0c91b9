// SPDX-License-Identifier: GPL-2.0-or-later
// The arguments after the options: which file, standard input, and the cursor's position.
#include "app/cmdline.h"

#include "app/gptr.h"
#include "support/files.h"
#include "support/temp_folder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Checks how the arguments left over from option parsing become a file, standard input and a
// cursor position. The fixture fills a temporary folder with files whose names look like options
// or positions, and FileAndPosition enters that folder and hands relative arguments to
// cmdline_take_file. DoubleDashEndsTheOptions covers the step before it: cmdline_split_literal
// takes the "--" out of the list and returns the index that cmdline_take_file expects as
// literal_from.
class CmdlineTest : public TempFolderTest {
  protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        for (const char *name : {"notes.txt", "-notes.txt", "real.txt:2", "+5"})
            std::ofstream(path(name)) << "text\n";
    }
};

TEST_F(CmdlineTest, FileAndPosition) {
    struct Case {
        std::vector<std::string> args;
        // Index of the first argument that is a name whatever it looks like: "-" is a file at 0
        // but standard input at 1.
        size_t literal_from;
        std::string path; // relative to the folder, "" for none
        bool from_stdin;
        // 0 stands for no position, which is why "notes.txt:0" counts as a name.
        gint line, column;
    } cases[] = {
        {{}, 0, "", false, 0, 0},
        {{"notes.txt", "other.txt"}, 2, "notes.txt", false, 0, 0},
        {{"+3", "notes.txt"}, 2, "notes.txt", false, 3, 0},
        {{"+3:2", "notes.txt"}, 2, "notes.txt", false, 3, 2},
        {{"notes.txt:3"}, 1, "notes.txt", false, 3, 0},
        {{"notes.txt:3:2"}, 1, "notes.txt", false, 3, 2},
        // A file really named so wins; a missing FILE keeps the whole name.
        {{"real.txt:2"}, 1, "real.txt:2", false, 0, 0},
        {{"real.txt:2:7"}, 1, "real.txt:2", false, 7, 0},
        {{"missing.txt:3"}, 1, "missing.txt:3", false, 0, 0},
        {{"notes.txt:0"}, 1, "notes.txt:0", false, 0, 0},
        {{"notes.txt:x:2"}, 1, "notes.txt:x:2", false, 0, 0},
        {{"notes.txt:99999999999"}, 1, "notes.txt:99999999999", false, 0, 0},
        // Not a position: names, or ignored.
        {{"+0", "notes.txt"}, 2, "+0", false, 0, 0},
        {{"+", "notes.txt"}, 2, "+", false, 0, 0},
        {{"+3:", "notes.txt"}, 2, "+3:", false, 0, 0},
        {{"+-3", "notes.txt"}, 2, "+-3", false, 0, 0},
        {{"+2147483647:2147483647"}, 1, "", false, G_MAXINT, G_MAXINT},
        {{"+2147483648", "notes.txt"}, 2, "+2147483648", false, 0, 0},
        // After "--" every argument is a name.
        {{"-notes.txt"}, 0, "-notes.txt", false, 0, 0},
        {{"+5"}, 0, "+5", false, 0, 0},
        {{"-"}, 0, "-", false, 0, 0},
        {{"-"}, 1, "", true, 0, 0},
        {{"+4", "-"}, 2, "", true, 4, 0},
    };
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    for (const Case &c : cases) {
        CommandLineFile f = cmdline_take_file(c.args, c.literal_from);
        std::string where = c.args.empty() ? "(none)" : c.args[0];
        // The path comes back with the folder in front although the argument was relative.
        EXPECT_EQ(f.path, c.path.empty() ? "" : path(c.path)) << where;
        EXPECT_EQ(f.from_stdin, c.from_stdin) << where;
        EXPECT_EQ(f.line, c.line) << where;
        EXPECT_EQ(f.column, c.column) << where;
    }
}

TEST(Cmdline, DoubleDashEndsTheOptions) {
    // The parser keeps "--" when an argument after it starts with "-", and drops it otherwise.
    struct Case {
        std::vector<std::string> argv, left, want_left;
        // Index into the shortened list, not into argv.
        size_t literal_from;
    } cases[] = {
        {{"vellit", "a.txt"}, {"a.txt"}, {"a.txt"}, 1},
        {{"vellit", "--", "-notes.txt"}, {"--", "-notes.txt"}, {"-notes.txt"}, 0},
        {{"vellit", "--", "notes.txt"}, {"notes.txt"}, {"notes.txt"}, 0},
        {{"vellit", "--jump=2", "+3", "--", "--"}, {"+3", "--", "--"}, {"+3", "--"}, 1},
        {{"vellit", "a", "--", "b"}, {"a", "--", "b"}, {"a", "b"}, 1},
    };
    for (Case &c : cases) {
        std::vector<std::string> left = c.left;
        // argv is needed because left alone cannot tell "-- notes.txt" from a plain "notes.txt"
        // once the parser has dropped the marker.
        EXPECT_EQ(cmdline_split_literal(left, c.argv), c.literal_from) << c.argv.back();
        EXPECT_EQ(left, c.want_left) << c.argv.back();
    }
}

} // namespace
