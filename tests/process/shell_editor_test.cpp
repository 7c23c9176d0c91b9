// SPDX-License-Identifier: GPL-2.0-or-later
// The program as the shell's editor: git and sudoedit wait for it and take what it saved.
#include "support/process.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The file's text, or "" while it does not exist.
std::string text_of(const std::string &path) {
    gchar *text = nullptr;
    if (!g_file_get_contents(path.c_str(), &text, nullptr, nullptr))
        return "";
    std::string s = text;
    g_free(text);
    return s;
}

std::string trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

// git with a private configuration, run in dir.
std::vector<std::string> git(const std::string &dir, std::vector<std::string> args) {
    std::vector<std::string> argv = {"git",
                                     "-C",
                                     dir,
                                     "-c",
                                     "user.name=Test",
                                     "-c",
                                     "user.email=test@example.org",
                                     "-c",
                                     "commit.gpgsign=false"};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

// A command that runs the editor named by an environment variable, the way a user's shell
// would: vellit comes in through a script that only notes the process it becomes.
class ShellEditor : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = make_temp_dir();
        pid_file_ = dir_ + "/editor.pid";
        script_ = dir_ + "/editor.sh";
        write_file(script_, "#!/bin/sh\necho $$ > '" + pid_file_ + "'\nexec '" + vellit_binary() +
                                "' \"$@\"\n");
        g_chmod(script_.c_str(), 0755);
    }
    void TearDown() override {
        if (runner_ > 0 && waitpid(runner_, nullptr, WNOHANG) == 0) {
            kill(runner_, SIGKILL);
            waitpid(runner_, nullptr, 0);
        }
    }

    void start(const char *editor_variable, std::vector<std::string> argv) {
        runner_ = fork();
        if (runner_ != 0)
            return;
        setenv(editor_variable, script_.c_str(), 1);
        setenv("HOME", dir_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
        int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, STDIN_FILENO);
        dup2(null_fd, STDOUT_FILENO);
        std::vector<char *> args;
        for (std::string &a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }

    // Waits for the editor's main window, whose title holds name, and gives it the focus.
    ::testing::AssertionResult activate_editor(const std::string &name) {
        if (!wait_for([&] { return !trim(text_of(pid_file_)).empty(); }, 15000))
            return ::testing::AssertionFailure() << "the editor did not start";
        std::string pid = trim(text_of(pid_file_));
        std::string window;
        bool found = wait_for(
            [&] {
                run_command(
                    {"xdotool", "search", "--all", "--onlyvisible", "--pid", pid, "--name", name},
                    &window);
                window = trim(window.substr(0, window.find('\n')));
                return !window.empty();
            },
            15000);
        if (!found)
            return ::testing::AssertionFailure() << "no window of the editor is named " << name;
        run_command({"xdotool", "windowactivate", "--sync", window});
        return ::testing::AssertionSuccess();
    }

    // The exit status of the command once the editor is closed.
    int wait_runner() {
        int status = -1;
        if (!wait_for([&] { return waitpid(runner_, &status, WNOHANG) == runner_; }, 15000))
            return -1;
        runner_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string dir_, pid_file_, script_;
    pid_t runner_ = -1;
};

void type_save_and_quit(const std::string &keys_first, const std::string &text) {
    if (!keys_first.empty())
        run_command({"xdotool", "key", "--clearmodifiers", keys_first});
    run_command({"xdotool", "type", "--delay", "30", text});
    run_command({"xdotool", "key", "--clearmodifiers", "--delay", "30", "ctrl+s", "ctrl+q"});
}

TEST_F(ShellEditor, GitCommitTakesTheSavedMessage) {
    ASSERT_EQ(run_command(git(dir_, {"init", "-q"})), 0);
    write_file(dir_ + "/a.txt", "a\n");
    ASSERT_EQ(run_command(git(dir_, {"add", "a.txt"})), 0);

    start("GIT_EDITOR", git(dir_, {"commit", "-q"}));
    ASSERT_TRUE(activate_editor("COMMIT_EDITMSG"));
    type_save_and_quit("", "Message typed in vellit");

    EXPECT_EQ(wait_runner(), 0);
    std::string message;
    ASSERT_EQ(run_command(git(dir_, {"log", "-1", "--format=%B"}), &message), 0);
    EXPECT_EQ(trim(message), "Message typed in vellit");
}

// sudoedit hands the editor a copy in a temporary folder and puts the saved copy back.
TEST_F(ShellEditor, SudoeditPutsTheSavedTextIntoTheFile) {
    gchar *sudoedit = g_find_program_in_path("sudoedit");
    g_free(sudoedit);
    if (!sudoedit)
        GTEST_SKIP() << "sudoedit is not installed (tools/dev installs it)";
    if (geteuid() != 0)
        GTEST_SKIP() << "sudoedit would ask for a password: only root runs it unattended";
    std::string file = dir_ + "/notes.txt";
    write_file(file, "first line\n");

    start("SUDO_EDITOR", {"sudoedit", file});
    ASSERT_TRUE(activate_editor("notes"));
    type_save_and_quit("ctrl+End", "typed in vellit");

    EXPECT_EQ(wait_runner(), 0);
    EXPECT_EQ(text_of(file), "first line\ntyped in vellit");
}

} // namespace
