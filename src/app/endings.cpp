// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/endings.h"

#include "app/drafting.h"
#include "base/gptr.h"
#include "base/version.h"
#include "search/search.h"

#include <X11/Xlib.h>
#include <cerrno>
#include <csignal>
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <unistd.h>

namespace {

constexpr int ENDING_SIGNALS[] = {SIGTERM, SIGHUP, SIGINT};

// GDK's own handler, which tells that the display is gone and exits.
XIOErrorHandler gdk_io_error_handler = nullptr;

// The signal that arrived, for a long operation to see between its steps; the pipe wakes the
// main loop for it otherwise.
volatile sig_atomic_t pending_signal = 0;
int wake_pipe[2] = {-1, -1};

void endings_on_signal(int signum) {
    if (!pending_signal)
        pending_signal = signum;
    const int saved = errno;
    const char byte = 0;
    if (write(wake_pipe[1], &byte, 1) < 0) {
        // A full pipe has woken the loop already.
    }
    errno = saved;
}

// Standard error only: the display may be gone and standard output carries exact lines.
void save_draft_before_ending() {
    GErrorOut error;
    if (!drafting_bring_up_to_date(error.out()))
        g_printerr("%s: %s\n", PROGRAM_NAME, error->message);
}

void end_by_signal(int signum) {
    save_draft_before_ending();
    // End as the signal would have ended the process, so its parent sees the usual status.
    signal(signum, SIG_DFL);
    raise(signum);
}

gboolean endings_cb_wake(gint fd, GIOCondition, gpointer) {
    char buf[64];
    while (read(fd, buf, sizeof buf) > 0) {
    }
    endings_check();
    return G_SOURCE_CONTINUE;
}

// Xlib calls this when the connection breaks; it must not return, and must not use the display.
int endings_cb_io_error(Display *display) {
    save_draft_before_ending();
    if (gdk_io_error_handler)
        return gdk_io_error_handler(display);
    _exit(1);
}

} // namespace

void endings_init() {
    if (!g_unix_open_pipe(wake_pipe, FD_CLOEXEC, nullptr))
        g_error("cannot make a pipe for signals");
    g_unix_set_fd_nonblocking(wake_pipe[0], TRUE, nullptr);
    g_unix_set_fd_nonblocking(wake_pipe[1], TRUE, nullptr);
    g_unix_fd_add(wake_pipe[0], G_IO_IN, endings_cb_wake, nullptr);
    struct sigaction action = {};
    action.sa_handler = endings_on_signal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int signum : ENDING_SIGNALS)
        sigaction(signum, &action, nullptr);
    gdk_io_error_handler = XSetIOErrorHandler(endings_cb_io_error);
    search_set_pending_end_check(endings_check);
}

void endings_check() {
    if (pending_signal)
        end_by_signal(pending_signal);
}
