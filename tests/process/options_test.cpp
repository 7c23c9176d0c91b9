// The command line of the real binary: --version, option errors, quitting.
#include "app/version.h"
#include "support/process.h"

#include <gtest/gtest.h>

namespace {

VellitProcess::Options with_args(std::vector<std::string> args) {
    VellitProcess::Options options;
    options.args = std::move(args);
    return options;
}

TEST(Options, VersionWinsOverOtherOptionsAndFiles) {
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
    EXPECT_EQ(p.output().rfind("vellit: ", 0), 0u) << p.output();
}

TEST(Options, ZeroTabWidthAndJumpStartNormally) {
    VellitProcess p(with_args({"--tab-width=0", "--jump=0"}));
    EXPECT_TRUE(p.wait_title("(Untitled)"));
    p.key("ctrl+q");
    EXPECT_EQ(p.wait_exit(), 0);
    EXPECT_EQ(p.output(), "");
}

TEST(Options, ClosingTheWindowFromTheWindowManagerQuits) {
    VellitProcess p(with_args({}));
    ASSERT_TRUE(p.wait_title("(Untitled)"));
    p.key("alt+F4"); // openbox's close binding sends WM_DELETE_WINDOW
    EXPECT_EQ(p.wait_exit(), 0);
}

} // namespace
