// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <glib.h>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Starts the editor binary in a forked child with its standard output on a pipe, then works it
// from outside through xdotool and xprop. Helper commands run to their end in run_command, and
// waits poll a condition through wait_for. The window id is looked up once and then reused for
// reading the title and sending keys. Output gathers in one string through non-blocking reads, and
// wait_exit reaps the child and keeps its status, which the destructor also uses to tell whether
// there is still a process to end.
std::vector<char *> c_argv(const std::vector<std::string> &argv) {
    std::vector<char *> v;
    for (const std::string &a : argv)
        v.push_back(const_cast<char *>(a.c_str()));
    // The null marks the end of the list for execv and g_spawn_sync. The pointers before it borrow
    // the strings of argv, which must outlive the result.
    v.push_back(nullptr);
    return v;
}

std::string trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

} // namespace

// A command ended by a signal also gives -1. out is left untouched when the command could not be
// started.
int run_command(const std::vector<std::string> &argv, std::string *out) {
    gchar *stdout_text = nullptr;
    gint status = -1;
    std::vector<char *> args = c_argv(argv);
    if (!g_spawn_sync(nullptr, args.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                      &stdout_text, nullptr, &status, nullptr))
        return -1;
    if (out)
        *out = stdout_text ? stdout_text : "";
    g_free(stdout_text);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The condition is tested before the clock, so it runs at least once even with a time-out of 0.
// The clock is read only between tests, so a slow condition can overrun the limit.
bool wait_for(const std::function<bool()> &cond, int timeout_ms) {
    gint64 deadline = g_get_monotonic_time() + gint64(timeout_ms) * 1000;
    while (!cond()) {
        if (g_get_monotonic_time() > deadline)
            return false;
        g_usleep(20000);
    }
    return true;
}

std::string vellit_binary() {
    const char *path = getenv("VELLIT_BINARY");
    return path ? path : "vellit";
}

std::string make_temp_dir() {
    return lasting_temp_dir("vellit-proc-XXXXXX");
}

VellitProcess::VellitProcess(const Options &options) {
    config_home_ = options.config_home.empty() ? made_config_.emplace("vellit-proc-XXXXXX").path()
                                               : options.config_home;
    state_home_ = options.state_home.empty() ? made_state_.emplace("vellit-proc-XXXXXX").path()
                                             : options.state_home;
    int out_pipe[2];
    int in_pipe[2] = {-1, -1};
    if (pipe(out_pipe) != 0)
        return;
    const bool piped = options.stdin_text || options.keep_stdin_open;
    if (piped && pipe(in_pipe) != 0)
        return;

    std::vector<std::string> argv = {vellit_binary()};
    argv.insert(argv.end(), options.args.begin(), options.args.end());

    pid_ = fork();
    if (pid_ == 0) {
        int in = piped ? in_pipe[0] : open(options.stdin_file.c_str(), O_RDONLY);
        dup2(in, STDIN_FILENO);
        dup2(out_pipe[1], STDOUT_FILENO);
        close(out_pipe[0]);
        // If the child kept this write end, its own standard input would not reach end of file
        // after the parent closes the pipe.
        if (piped)
            close(in_pipe[1]);
        // Set before options.env is applied, so an XDG entry there wins over these folders.
        setenv("XDG_CONFIG_HOME", config_home_.c_str(), 1);
        setenv("XDG_STATE_HOME", state_home_.c_str(), 1);
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0)
            _exit(126);
        for (const auto &[k, v] : options.env)
            setenv(k.c_str(), v.c_str(), 1);
        std::vector<char *> args = c_argv(argv);
        execv(args[0], args.data());
        // Reached only when execv fails. wait_exit then reports 127, as it reports 126 for a
        // working folder that could not be entered.
        _exit(127);
    }
    close(out_pipe[1]);
    out_fd_ = out_pipe[0];
    // Lets read_output take what is there and return while the process still runs.
    fcntl(out_fd_, F_SETFL, O_NONBLOCK);
    if (piped) {
        close(in_pipe[0]);
        in_fd_ = in_pipe[1];
        if (options.stdin_text)
            write_stdin(*options.stdin_text);
        if (!options.keep_stdin_open)
            close_stdin();
    }
}

// SIGTERM comes first, with up to 5 seconds for an orderly end, during which wait_exit also keeps
// emptying the output pipe. SIGKILL follows only if that time runs out, and the blocking waitpid
// then reaps the child.
VellitProcess::~VellitProcess() {
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGTERM);
        if (wait_exit(5000) == -1 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    if (out_fd_ >= 0)
        close(out_fd_);
    if (in_fd_ >= 0)
        close(in_fd_);
}

// The first id that xdotool prints is kept in window_, so later calls return at once and do not
// search again.
std::string VellitProcess::wait_window(int timeout_ms) {
    if (!window_.empty())
        return window_;
    std::string pid = std::to_string(pid_);
    wait_for(
        [&] {
            std::string out;
            // --all: every condition must hold, not only one of them.
            run_command(
                {"xdotool", "search", "--all", "--onlyvisible", "--pid", pid, "--name", "."}, &out);
            std::istringstream lines(out);
            std::string first;
            if (std::getline(lines, first) && !first.empty())
                window_ = trim(first);
            return !window_.empty() || exited_;
        },
        timeout_ms);
    if (window_.empty() && !exited_)
        report_missing_window();
    return window_;
}

// When the window does not come, say where the process stands (for a failing run's log).
void VellitProcess::report_missing_window() {
    std::string pid = std::to_string(pid_);
    std::string out;
    run_command({"xdotool", "search", "--pid", pid}, &out);
    fprintf(stderr, "vellit %s shows no window; its windows: %s\n", pid.c_str(), out.c_str());
    run_command({"xwininfo", "-root", "-children"}, &out);
    fprintf(stderr, "%s\n", out.c_str());
    // run_command gives -1 when gdb cannot be started, and the stacks are then left out of the
    // report.
    if (run_command({"gdb", "-p", pid, "-batch", "-ex", "thread apply all bt 25"}, &out) != -1)
        fprintf(stderr, "%s\n", out.c_str());
    if (const char *wm = getenv("VELLIT_TEST_WM_PID")) {
        fprintf(stderr, "window manager %s: %s\n", wm,
                file_bytes(std::string("/proc/") + wm + "/stat").c_str());
        if (run_command({"gdb", "-p", wm, "-batch", "-ex", "thread apply all bt 25"}, &out) != -1)
            fprintf(stderr, "%s\n", out.c_str());
    }
}

std::string VellitProcess::title() {
    if (wait_window().empty())
        return "";
    std::string out;
    run_command({"xprop", "-id", window_, "_NET_WM_NAME"}, &out);
    // _NET_WM_NAME(UTF8_STRING) = "name"
    size_t q = out.find('"');
    // The last quote is taken, not the next one, because a quote inside the title would cut it
    // short. With a single quote in the output, e equals q and the title is empty.
    size_t e = out.rfind('"');
    if (q == std::string::npos || e <= q)
        return "";
    std::string raw = out.substr(q + 1, e - q - 1);
    std::string title;
    // Drops each escaping backslash and keeps the character after it, so a\"b becomes a"b. The
    // extra step of i also makes a doubled backslash come out as one.
    for (size_t i = 0; i < raw.size(); i++) {
        if (raw[i] == '\\' && i + 1 < raw.size())
            i++;
        title += raw[i];
    }
    return title;
}

// Each poll calls title(), which first waits for the window with a limit of its own, so this can
// take longer than timeout_ms.
bool VellitProcess::wait_title(const std::string &want, int timeout_ms) {
    return wait_for([&] { return title() == want; }, timeout_ms);
}

void VellitProcess::key(const std::string &keys) {
    if (wait_window().empty())
        return;
    // xdotool sends the keys below to whatever window has the focus, so the main window must be
    // active first; --sync waits until it is.
    run_command({"xdotool", "windowactivate", "--sync", window_});
    run_command({"xdotool", "key", "--clearmodifiers", "--delay", "30", keys});
}

void VellitProcess::type(const std::string &text) {
    if (wait_window().empty())
        return;
    run_command({"xdotool", "windowactivate", "--sync", window_});
    run_command({"xdotool", "type", "--delay", "30", text});
}

// Both an empty pipe (-1) and end of file (0) end the loop, so it can be called again at any time,
// also after the exit.
void VellitProcess::read_output() {
    if (out_fd_ < 0)
        return;
    char buf[4096];
    for (;;) {
        ssize_t n = read(out_fd_, buf, sizeof buf);
        if (n > 0)
            output_.append(buf, size_t(n));
        else
            break;
    }
}

int VellitProcess::wait_exit(int timeout_ms) {
    wait_for(
        [&] {
            // The pipe is emptied at each poll, since a process blocked on a full pipe would never
            // get to its exit.
            read_output();
            if (exited_)
                return true;
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                // A death by signal is given as a shell gives it: SIGKILL, signal 9, becomes 128 +
                // 9 = 137.
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            return exited_;
        },
        timeout_ms);
    // Picks up what was written between the last poll's read and the exit.
    read_output();
    return exited_ ? status_ : -1;
}

std::string VellitProcess::output() {
    read_output();
    return output_;
}

void VellitProcess::write_stdin(const std::string &text) {
    signal(SIGPIPE, SIG_IGN); // a program that stopped reading fails the write instead
    // One write may take only part of the text, so done keeps the place where the next one goes
    // on.
    size_t done = 0;
    while (in_fd_ >= 0 && done < text.size()) {
        ssize_t n = write(in_fd_, text.data() + done, text.size() - done);
        if (n <= 0)
            break;
        done += size_t(n);
    }
}

void VellitProcess::close_stdin() {
    if (in_fd_ >= 0)
        close(in_fd_);
    // Makes later writes do nothing and keeps the destructor from closing a descriptor number that
    // may by then belong to something else.
    in_fd_ = -1;
}
