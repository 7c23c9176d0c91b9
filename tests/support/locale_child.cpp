// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/locale_child.h"

#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Forks a child that sets the locale variables for itself, runs the callback and sends the
// returned string back through a pipe, while the parent's environment stays as it was. The parent
// reads to end of file before it collects the exit status, and a bad status discards the text.
void set_or_unset(const char *name, const char *value) {
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

} // namespace

std::string run_in_locale(const ChildLocale &locale, const std::function<std::string()> &fn) {
    int fds[2];
    if (pipe(fds) != 0)
        return "pipe failed";
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        set_or_unset("LC_ALL", locale.lc_all);
        set_or_unset("LANG", locale.lang);
        set_or_unset("CHARSET", locale.charset);
        std::string result = fn();
        for (size_t done = 0; done < result.size();) {
            ssize_t n = write(fds[1], result.data() + done, result.size() - done);
            if (n <= 0)
                _exit(1);
            done += size_t(n);
        }
        _exit(0);
    }
    // While the parent still held this write end, the read loop below would never see end of file.
    close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child failed";
    return out;
}
