// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/spawn.h"

#include "base/gptr.h"
#include "base/version.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

// Runs in the new process before it starts. Reading piped input at start-up closed our
// descriptor 0; GLib's own redirection to the null device would then open it as 0 and
// close it again as a spare, leaving the new process without standard input.
void attach_null_stdin(gpointer) {
    int fd = open("/dev/null", O_RDONLY);
    if (fd > STDIN_FILENO) {
        dup2(fd, STDIN_FILENO);
        close(fd);
    }
}

} // namespace

void spawn_vellit(const gchar *argument) {
    gchar *argv[] = {const_cast<gchar *>(PROGRAM_NAME), const_cast<gchar *>(argument), nullptr};
    g_spawn_async(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, attach_null_stdin, nullptr, nullptr,
                  nullptr);
}

void spawn_vellit_with_env(const gchar *name, const gchar *value) {
    gchar *argv[] = {const_cast<gchar *>(PROGRAM_NAME), nullptr};
    GStrvPtr envp(g_environ_setenv(g_get_environ(), name, value, TRUE));
    g_spawn_async(nullptr, argv, envp.get(), G_SPAWN_SEARCH_PATH, attach_null_stdin, nullptr,
                  nullptr, nullptr);
}
