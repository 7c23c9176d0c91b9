// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/stamps.h"

#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Forks a child that sends its own stamp through a pipe, then ends or waits to be killed.
pid_t start_child(bool wait, ProcessStamp *stamp) {
    int fds[2];
    if (pipe(fds) != 0) {
        ADD_FAILURE() << "pipe";
        return -1;
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // Taken after the fork, since the stamp has to be the child's own.
        const std::string text = statedir_stamp_to_string(statedir_own_stamp());
        bool sent = write(fds[1], text.data(), text.size()) == ssize_t(text.size());
        close(fds[1]);
        // pause returns after a handled signal, hence the loop.
        while (wait && sent)
            pause();
        _exit(sent ? 0 : 1);
    }
    // With the parent's write end closed, read returns 0 instead of blocking when the child ends
    // without sending.
    close(fds[1]);
    // Zeroed and filled to at most 63 bytes, so the text is always terminated.
    char buf[64] = {};
    ssize_t n = pid > 0 ? read(fds[0], buf, sizeof buf - 1) : -1;
    close(fds[0]);
    EXPECT_TRUE(n > 0 && statedir_stamp_from_string(buf, stamp)) << "child stamp";
    return pid;
}

} // namespace

ProcessStamp ended_process_stamp() {
    ProcessStamp stamp;
    pid_t pid = start_child(false, &stamp);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    return stamp;
}

WaitingProcess::WaitingProcess() {
    pid_ = start_child(true, &stamp_);
}

void WaitingProcess::end_unreaped() {
    siginfo_t info;
    ASSERT_EQ(kill(pid_, SIGKILL), 0);
    // WNOWAIT leaves the child to be reaped by the destructor.
    ASSERT_EQ(waitid(P_PID, id_t(pid_), &info, WEXITED | WNOWAIT), 0);
}

WaitingProcess::~WaitingProcess() {
    // After a failed start pid_ is -1, and kill(-1) would signal every process it may.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}
