// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/draft_support.h"

#include "app/drafting.h"
#include "base/gptr.h"
#include "support/files.h"
#include "support/process.h"
#include "support/stamps.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// Lets a test watch and steer a running editor from outside. Drafts are found under a state home
// by the process id that begins their names, and questions are told from the main window by their
// window id and answered with keys sent through xdotool. Since the other process works at its own
// pace, the helpers poll with wait_for instead of looking once. PrivateDisplay gives such tests an
// X server and window manager of their own and points DISPLAY at it.
std::string drafts_folder(const std::string &state_home) {
    return state_home + "/vellit/drafts";
}

std::vector<std::string> draft_files(const std::string &state_home) {
    std::vector<std::string> files;
    GDir *dir = g_dir_open(drafts_folder(state_home).c_str(), 0, nullptr);
    // A folder that cannot be opened, for instance because no draft was made yet, counts as
    // holding none.
    if (!dir)
        return files;
    while (const gchar *name = g_dir_read_name(dir))
        if (g_str_has_suffix(name, ".draft"))
            files.push_back(name);
    g_dir_close(dir);
    // Directory order is not fixed; sorted, the first match in draft_file_of does not depend on
    // it.
    std::sort(files.begin(), files.end());
    return files;
}

std::string draft_file_of(const std::string &state_home, pid_t pid) {
    // The dash ends the number: for process 12 the prefix "12-" does not match "123-".
    const std::string prefix = std::to_string(pid) + "-";
    for (const std::string &name : draft_files(state_home))
        if (name.compare(0, prefix.size(), prefix) == 0)
            return drafts_folder(state_home) + "/" + name;
    return "";
}

bool draft_text_of(const std::string &state_home, pid_t pid, std::string *text, DraftMeta *meta) {
    const std::string file = draft_file_of(state_home, pid);
    OpenFolder folder(drafts_folder(state_home));
    GCharPtr name(g_path_get_basename(file.c_str()));
    DraftMeta m;
    // The empty path is tested first, because its base name would be "." and not a draft's name.
    if (file.empty() || !draft_read(folder.file(name.get()), &m, text, nullptr))
        return false;
    if (meta)
        *meta = m;
    return true;
}

bool wait_draft_text(const std::string &state_home, pid_t pid, const std::string &want,
                     int timeout_ms) {
    std::string text;
    // An earlier draft may still be there, so its text must match too, not just its presence.
    return wait_for([&] { return draft_text_of(state_home, pid, &text) && text == want; },
                    timeout_ms);
}

namespace {

// Started with the standard descriptors on the null device; others are inherited.
pid_t start(const std::vector<std::string> &argv) {
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
            dup2(null, fd);
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        // Returns only on failure; _exit then ends the child without running the exit handlers or
        // flushing the buffers copied from the test.
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

void stop(pid_t *pid) {
    // The check matters, as kill with -1 would signal every process it may reach. Setting -1
    // afterwards lets the destructor follow kill_server without harm.
    if (*pid > 0) {
        kill(*pid, SIGKILL);
        waitpid(*pid, nullptr, 0);
    }
    *pid = -1;
}

} // namespace

std::string question_window(pid_t pid, const std::string &main_window) {
    std::string out;
    // With --all a window must meet every condition; the class pattern "." takes any class name
    // that is not empty.
    run_command({"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(pid),
                 "--class", "."},
                &out);
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line != main_window)
            return line;
    return "";
}

VellitProcess::Options in_state(const std::string &state_home, std::vector<std::string> args) {
    VellitProcess::Options options;
    options.state_home = state_home;
    options.args = std::move(args);
    return options;
}

void key_to_window(const std::string &window, const std::string &keys) {
    // --sync waits until the window is active, since the keys go to whichever window has the
    // focus.
    run_command({"xdotool", "windowactivate", "--sync", window});
    std::vector<std::string> command = {"xdotool", "key", "--clearmodifiers", "--delay", "30"};
    std::istringstream names(keys);
    for (std::string name; names >> name;)
        command.push_back(name);
    run_command(command);
}

void answer_question(VellitProcess &p, const std::string &keys, bool wait_gone) {
    const std::string main_window = p.wait_window();
    std::string question;
    ASSERT_TRUE(wait_for([&] {
        return !(question = question_window(p.pid(), main_window)).empty();
    })) << "no question";
    key_to_window(question, keys);
    if (wait_gone) {
        ASSERT_TRUE(wait_for([&] { return question_window(p.pid(), main_window).empty(); }));
    }
}

double process_cpu_seconds(pid_t pid) {
    const std::string stat = file_bytes("/proc/" + std::to_string(pid) + "/stat");
    // Fields from 3 on follow the command name's last ')'; 14 and 15 are user and system time.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; i++)
        if (i >= 14)
            ticks += std::stol(field);
    // Ticks become seconds: 250 user and 50 system ticks at 100 per second give 3.0.
    return double(ticks) / double(sysconf(_SC_CLK_TCK));
}

PrivateDisplay::PrivateDisplay() {
    if (const char *d = getenv("DISPLAY"))
        old_display_ = d;
    int fds[2];
    if (pipe(fds) != 0)
        return;
    // Xvfb writes the display number it chose to the descriptor given by -displayfd.
    xvfb_ = start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24",
                   "-nolisten", "tcp", "-noreset"});
    // While this copy of the write end stayed open, the read below would wait forever if Xvfb
    // ended without writing a number.
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty())
        return;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    dir_ = make_temp_dir();
    // The window manager creates this file through its startup command, so its appearance shows
    // that the manager is running.
    const std::string ready = dir_ + "/wm-ready";
    wm_ = start({"openbox", "--sm-disable", "--startup", "touch " + ready});
    ready_ = wait_for([&] { return g_file_test(ready.c_str(), G_FILE_TEST_EXISTS); }, 20000);
}

void PrivateDisplay::kill_server() {
    stop(&xvfb_);
}

PrivateDisplay::~PrivateDisplay() {
    stop(&wm_);
    stop(&xvfb_);
    if (!old_display_.empty())
        setenv("DISPLAY", old_display_.c_str(), 1);
}

StateFolder drafts_kept_in_empty_folder(GtkTextBuffer *buffer) {
    static bool attached = false;
    // Done once per process, with the buffer of the first call; later calls only empty the folder.
    if (!attached)
        drafting_init(buffer);
    attached = true;
    GErrorOut error;
    StateFolder folder = statedir_folder("drafts", error.out());
    if (!folder.empty())
        for (const std::string &name : folder_names(folder.path))
            g_unlink((folder.path + "/" + name).c_str());
    return folder;
}
