// SPDX-License-Identifier: GPL-2.0-or-later
// The arguments after the options: which file, standard input, and the cursor's position.
#include "app/cmdline.h"

#include "base/gptr.h"
#include "support/files.h"
#include "support/temp_folder.h"

#include <fstream>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class CmdlineTest : public TempFolderTest {
  protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        for (const char *name : {"notes.txt", "-notes.txt", "real.txt:2", "+5"})
            std::ofstream(path(name)) << "text\n";
        mkdir(path("sub").c_str(), 0700);
    }
};

TEST_F(CmdlineTest, FileAndPosition) {
    struct Case {
        std::vector<std::string> args;
        size_t literal_from;
        std::string path; // relative to the folder, "" for none
        bool from_stdin;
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
        {{"notes.txt:x:2"}, 1, "notes.txt:x:2", false, 0, 0},
        // Out of range: the nearest position there is.
        {{"+0", "notes.txt"}, 2, "notes.txt", false, 1, 0},
        {{"+-1", "notes.txt"}, 2, "notes.txt", false, 1, 0},
        {{"+3:0", "notes.txt"}, 2, "notes.txt", false, 3, 1},
        {{"+99999999999", "notes.txt"}, 2, "notes.txt", false, G_MAXINT, 0},
        {{"+2147483648:-5", "notes.txt"}, 2, "notes.txt", false, G_MAXINT, 1},
        {{"notes.txt:0"}, 1, "notes.txt", false, 1, 0},
        {{"notes.txt:99999999999"}, 1, "notes.txt", false, G_MAXINT, 0},
        {{"+2147483647:2147483647"}, 1, "", false, G_MAXINT, G_MAXINT},
        // Not a position: names.
        {{"+", "notes.txt"}, 2, "+", false, 0, 0},
        {{"+3:", "notes.txt"}, 2, "+3:", false, 0, 0},
        {{"+-", "notes.txt"}, 2, "+-", false, 0, 0},
        {{"+3x", "notes.txt"}, 2, "+3x", false, 0, 0},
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
        EXPECT_EQ(f.path, c.path.empty() ? "" : path(c.path)) << where;
        EXPECT_EQ(f.from_stdin, c.from_stdin) << where;
        EXPECT_EQ(f.line, c.line) << where;
        EXPECT_EQ(f.column, c.column) << where;
        EXPECT_EQ(f.refused, "") << where;
    }
}

// Paths and URIs as the desktop reads them: relative to the folder, absolute, "file:" with
// and without a host and with ":LINE"; a URI of no local file is refused as it was given.
TEST_F(CmdlineTest, PathsAndUris) {
    GCharPtr here(g_filename_to_uri(dir_.c_str(), nullptr, nullptr));
    const std::string dir_uri = here.get();
    const std::string host = g_get_host_name();
    struct Case {
        std::string arg;
        std::string path; // "" when refused
        gint line;
    } cases[] = {
        {"notes.txt", path("notes.txt"), 0},
        {"./sub/../notes.txt", path("notes.txt"), 0},
        {path("notes.txt"), path("notes.txt"), 0},
        {"new:name.txt", path("new:name.txt"), 0},
        {"colon:2", path("colon:2"), 0},
        {"notes.txt:4", path("notes.txt"), 4},
        {dir_uri + "/notes.txt", path("notes.txt"), 0},
        {dir_uri + "/notes.txt:3", path("notes.txt"), 3},
        {dir_uri + "/a%20b.txt", path("a b.txt"), 0},
        {"file://localhost" + dir_ + "/notes.txt", path("notes.txt"), 0},
        {"file://" + host + dir_ + "/notes.txt", path("notes.txt"), 0},
        {"file://otherhost" + dir_ + "/notes.txt", "", 0},
        {"http://example.org/x.txt", "", 0},
        {"sftp://example.org/x.txt:3", "", 0},
        {"file:notes.txt", "", 0},
    };
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    for (const Case &c : cases) {
        CommandLineFile f = cmdline_take_file({c.arg}, 1);
        EXPECT_EQ(f.path, c.path) << c.arg;
        EXPECT_EQ(f.line, c.line) << c.arg;
        EXPECT_EQ(f.refused, c.path.empty() ? c.arg : "") << c.arg;
    }
}

// A ".." after a link goes to the parent of the folder the link points to, as the system
// reads the name: the file opened is the one that cat shows, never the one the text would
// suggest.
TEST_F(CmdlineTest, DotDotAfterLinkIsResolvedByTheSystem) {
    ASSERT_EQ(g_mkdir_with_parents(path("a/b/c").c_str(), 0700), 0);
    ASSERT_EQ(g_mkdir(path("cwd").c_str(), 0700), 0);
    ASSERT_EQ(symlink(path("a/b/c").c_str(), path("cwd/link").c_str()), 0);
    for (const char *place : {"x.txt", "cwd/x.txt", "a/x.txt", "a/b/x.txt"})
        std::ofstream(path(place)) << place;
    const struct Case {
        std::string arg;
        const char *shown; // what the system reads under that name
    } cases[] = {
        {"link/../x.txt", "a/b/x.txt"},       {"link/../../x.txt", "a/x.txt"},
        {"./link/./../x.txt", "a/b/x.txt"},   {path("cwd/link/../x.txt"), "a/b/x.txt"},
        {"link/../../b/../x.txt", "a/x.txt"}, {"../cwd/x.txt", "cwd/x.txt"},
    };
    ASSERT_EQ(chdir(path("cwd").c_str()), 0);
    for (const Case &c : cases) {
        ASSERT_EQ(file_bytes(c.arg), c.shown) << c.arg << " (the system's own reading)";
        CommandLineFile f = cmdline_take_file({c.arg}, 1);
        EXPECT_TRUE(g_path_is_absolute(f.path.c_str())) << c.arg;
        EXPECT_EQ(file_bytes(f.path), c.shown) << c.arg << " as " << f.path;
    }
    // Where no link is in the way, the name is given without its "." and "..".
    EXPECT_EQ(cmdline_take_file({"../a/./b/../x.txt"}, 1).path, path("a/x.txt"));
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
