// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/drag.h"

#include "support/process.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs a drag source program as a child process and drives the real X pointer with xdotool. The
// constructor forks the child with its standard output on a pipe; log() drains that pipe into
// output_, and the counting methods scan all the text gathered so far. wait_window must succeed
// before middle() gives a usable point, as both share window_. pointer_drag knows nothing of the
// source: it learns of progress only through the two conditions, checked by the caller's waiter.
std::string drag_source_binary() {
    const char *path = getenv("VELLIT_DRAG_SOURCE");
    return path ? path : "vellit_drag_source";
}

void xdotool(const std::vector<std::string> &args) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    run_command(argv);
}

void move_to(const WindowPoint &p) {
    xdotool({"mousemove", "--window", p.xid, "--sync", std::to_string(p.x), std::to_string(p.y)});
}

} // namespace

DragSource::DragSource(const std::string &data_file, const std::vector<std::string> &targets,
                       bool copy_only) {
    int out_pipe[2];
    if (pipe(out_pipe) != 0)
        return;
    std::vector<std::string> argv = {drag_source_binary()};
    if (copy_only)
        argv.push_back("--copy-only");
    argv.push_back(data_file);
    argv.insert(argv.end(), targets.begin(), targets.end());
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out_pipe[1], STDOUT_FILENO);
        close(out_pipe[0]);
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only when execv fails; _exit keeps the child from running the exit handlers and
        // flushing the stdio buffers copied from the test.
        _exit(127);
    }
    close(out_pipe[1]);
    out_fd_ = out_pipe[0];
    // log() must return with what has arrived, not block until the child's next line.
    fcntl(out_fd_, F_SETFL, O_NONBLOCK);
}

DragSource::~DragSource() {
    // pid_ stays -1 when pipe or fork failed, and kill(-1) would signal every process the user may
    // signal.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    if (out_fd_ >= 0)
        close(out_fd_);
}

std::string DragSource::log() {
    char buf[1024];
    ssize_t n;
    while (out_fd_ >= 0 && (n = read(out_fd_, buf, sizeof buf)) > 0)
        output_.append(buf, size_t(n));
    return output_;
}

int DragSource::count(const std::string &line) {
    std::istringstream lines(log());
    int n = 0;
    for (std::string l; std::getline(lines, l);)
        n += l == line;
    return n;
}

int DragSource::requests() {
    std::istringstream lines(log());
    int n = 0;
    for (std::string l; std::getline(lines, l);)
        n += l.rfind("get ", 0) == 0;
    return n;
}

std::string DragSource::wait_window(const DragWaiter &wait) {
    if (!window_.empty())
        return window_;
    if (!wait([&] { return count("ready") > 0; }, 10000))
        return "";
    std::string out;
    run_command({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid_), "--name",
                 "drag source"},
                &out);
    // xdotool prints one id per line and the first is kept. No match leaves window_ empty, so a
    // later call searches again.
    window_ = out.substr(0, out.find('\n'));
    return window_;
}

WindowPoint DragSource::middle() {
    return {window_, 80, 60};
}

bool pointer_drag(const WindowPoint &from, const WindowPoint &to, const DragWaiter &wait,
                  const std::function<bool()> &started, const std::function<bool()> &accepted) {
    move_to(from);
    xdotool({"mousedown", "1"});
    bool ok = false;
    // The toolkit starts a drag after the pointer has left the press point by a few pixels.
    for (int step = 1; step <= 5 && !ok; step++) {
        move_to({from.xid, from.x + 6 * step, from.y + 4 * step});
        ok = wait(started, 400);
    }
    if (ok) {
        ok = false;
        // Every move sends the destination a position; repeat until it has answered.
        for (int step = 0; step < 20 && !ok; step++) {
            // The one-pixel detour makes a real motion even when the pointer already rests on the
            // target.
            move_to({to.xid, to.x + 1, to.y});
            move_to(to);
            ok = wait(accepted, 250);
        }
    }
    xdotool({"mouseup", "1"});
    return ok;
}
