// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/endings.h"

#include "app/drafting.h"
#include "app/gptr.h"
#include "app/version.h"

#include <X11/Xlib.h>
#include <csignal>
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <unistd.h>

namespace {

// GDK's own handler, which tells that the display is gone and exits.
XIOErrorHandler gdk_io_error_handler = nullptr;

// Standard error only: the display may be gone and standard output carries exact lines.
void save_draft_before_ending() {
    GErrorOut error;
    if (!drafting_bring_up_to_date(error.out()))
        g_printerr("%s: %s\n", PROGRAM_NAME, error->message);
}

gboolean endings_cb_signal(gpointer data) {
    const int signum = GPOINTER_TO_INT(data);
    save_draft_before_ending();
    // End as the signal would have ended the process, so its parent sees the usual status.
    signal(signum, SIG_DFL);
    raise(signum);
    return G_SOURCE_REMOVE;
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
    for (int signum : {SIGTERM, SIGHUP, SIGINT})
        g_unix_signal_add(signum, endings_cb_signal, GINT_TO_POINTER(signum));
    gdk_io_error_handler = XSetIOErrorHandler(endings_cb_io_error);
}
