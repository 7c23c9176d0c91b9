// The program as the shell's editor: git waits for it and takes the message it saved.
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

TEST(ShellEditor, GitCommitTakesTheSavedMessage) {
    std::string dir = make_temp_dir();
    ASSERT_EQ(run_command(git(dir, {"init", "-q"})), 0);
    write_file(dir + "/a.txt", "a\n");
    ASSERT_EQ(run_command(git(dir, {"add", "a.txt"})), 0);

    // The editor as git runs it; the script only notes the process it becomes.
    std::string pid_file = dir + "/editor.pid";
    std::string script = dir + "/editor.sh";
    write_file(script,
               "#!/bin/sh\necho $$ > '" + pid_file + "'\nexec '" + vellit_binary() + "' \"$@\"\n");
    g_chmod(script.c_str(), 0755);

    pid_t committer = fork();
    if (committer == 0) {
        setenv("GIT_EDITOR", script.c_str(), 1);
        setenv("HOME", dir.c_str(), 1);
        setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, STDIN_FILENO);
        dup2(null_fd, STDOUT_FILENO);
        std::vector<std::string> argv = git(dir, {"commit", "-q"});
        std::vector<char *> args;
        for (std::string &a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        execvp("git", args.data());
        _exit(127);
    }
    ASSERT_TRUE(wait_for([&] { return !trim(text_of(pid_file)).empty(); }, 15000));
    std::string pid = trim(text_of(pid_file));
    std::string window;
    ASSERT_TRUE(wait_for(
        [&] {
            run_command({"xdotool", "search", "--all", "--onlyvisible", "--pid", pid, "--name",
                         "COMMIT_EDITMSG"},
                        &window);
            window = trim(window.substr(0, window.find('\n')));
            return !window.empty();
        },
        15000));
    run_command({"xdotool", "windowactivate", "--sync", window});
    run_command({"xdotool", "type", "--delay", "30", "Message typed in vellit"});
    run_command({"xdotool", "key", "--clearmodifiers", "--delay", "30", "ctrl+s", "ctrl+q"});

    int status = -1;
    ASSERT_TRUE(wait_for([&] { return waitpid(committer, &status, WNOHANG) == committer; }, 15000));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::string message;
    ASSERT_EQ(run_command(git(dir, {"log", "-1", "--format=%B"}), &message), 0);
    EXPECT_EQ(trim(message), "Message typed in vellit");
}

} // namespace
