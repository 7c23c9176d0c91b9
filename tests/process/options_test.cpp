// SPDX-License-Identifier: GPL-2.0-or-later
// The command line of the real binary: --version, option errors, quitting.
#include "base/version.h"
#include "support/process.h"

#include <gtest/gtest.h>

namespace {

// Runs the real binary with a given argument list and checks what a caller sees of it: exit
// status, output and window title. Runs that should end by themselves go straight to wait_exit;
// runs that open a window wait for its title before sending keys, which need a window to receive
// them.
VellitProcess::Options with_args(std::vector<std::string> args) {
    VellitProcess::Options options;
    options.args = std::move(args);
    return options;
}

TEST(Options, VersionWinsOverOtherOptionsAndFiles) {
    // The first element spells out its type so that the list's type can be deduced; the bare
    // braces after it convert to that type.
    for (auto args : {std::vector<std::string>{"--version"},
                      {"--tab-width=4", "--jump=2", "--codeset=UTF-8", "--version", "some.txt"}}) {
        VellitProcess p(with_args(args));
        EXPECT_EQ(p.wait_exit(), 0);
        EXPECT_EQ(p.output(), std::string("Vellit ") + PROGRAM_VERSION + "\n");
    }
}

TEST(Options, UnknownOptionPrintsOneLineAndFails) {
    VellitProcess p(with_args({"--bogus", "file.txt"}));
    EXPECT_EQ(p.wait_exit(), 255);
    EXPECT_EQ(p.output(), "vellit: Unknown option --bogus\n");
}

TEST(Options, MalformedNumberIsAnOptionError) {
    VellitProcess p(with_args({"--tab-width=wide"}));
    EXPECT_EQ(p.wait_exit(), 255);
    // rfind from position 0 can match only at the start, so 0 means the output begins with the
    // prefix.
    EXPECT_EQ(p.output().rfind("vellit: ", 0), 0u) << p.output();
}

TEST(Options, ZeroTabWidthAndJumpStartNormally) {
    VellitProcess p(with_args({"--tab-width=0", "--jump=0"}));
    EXPECT_TRUE(p.wait_title("(Untitled)"));
    p.key("ctrl+q");
    EXPECT_EQ(p.wait_exit(), 0);
    EXPECT_EQ(p.output(), "");
}

// Without a display the options still work; a document says so on standard error.
TEST(Options, NoDisplay) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string starts; // of standard output and error together
    } cases[] = {
        {{"--version"}, 0, "Vellit 0.8.18.1\n"},
        {{"--help"}, 0, "Usage:"},
        {{"notes.txt"}, 1, "vellit: cannot open display: none is set\n"},
        {{"--display=:4711"}, 1, "vellit: cannot open display ':4711'\n"},
    };
    for (const Case &c : cases) {
        // env -u removes the variable for this one run, which leaves "--display" as the only way
        // to name a display.
        std::vector<std::string> argv = {"env", "-u", "DISPLAY", vellit_binary()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string quoted;
        // Single quotes let the shell pass each word on unchanged, as long as no argument holds a
        // single quote itself.
        for (const std::string &a : argv)
            quoted += " '" + a + "'";
        std::string out;
        EXPECT_EQ(run_command({"sh", "-c", quoted + " 2>&1"}, &out), c.status) << c.args[0];
        EXPECT_EQ(out.rfind(c.starts, 0), 0u) << out;
    }
}

// Both ends of each number's range start the program; the cursor stays inside the text.
TEST(Options, NumbersAtTheirLimits) {
    // These are the ends of a signed 32-bit int, for the tab width, the jump, and both line and
    // column of "+line:column".
    for (const char *arg : {"--tab-width=2147483647", "--tab-width=-2147483648",
                            "--jump=2147483647", "--jump=-2147483648", "+2147483647:2147483647"}) {
        VellitProcess p(with_args({arg}));
        ASSERT_TRUE(p.wait_title("(Untitled)")) << arg;
        // The tab after "x" brings the extreme width into use; the starred title then shows that
        // the edit was taken.
        p.type("x\t");
        EXPECT_TRUE(p.wait_title("*(Untitled)")) << arg;
    }
}

TEST(Options, ClosingTheWindowFromTheWindowManagerQuits) {
    VellitProcess p(with_args({}));
    ASSERT_TRUE(p.wait_title("(Untitled)"));
    p.key("alt+F4"); // openbox's close binding sends WM_DELETE_WINDOW
    EXPECT_EQ(p.wait_exit(), 0);
}

} // namespace
