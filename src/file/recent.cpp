// SPDX-License-Identifier: GPL-2.0-or-later
// The desktop's list of recently used files, which the file chooser shows too.
#include "file/recent.h"

#include "app/gptr.h"

#include <cerrno>
#include <gtk/gtk.h>

namespace {

// The toolkit keeps the list in the user's data folder but never creates it, and a new
// account has none: create it as the desktop's other programs do.
void make_data_folder() {
    static bool made = false;
    if (made)
        return;
    made = true;
    const gchar *dir = g_get_user_data_dir();
    if (g_mkdir_with_parents(dir, 0700) != 0)
        g_debug("cannot create %s: %s", dir, g_strerror(errno));
}

} // namespace

void recent_add_file(const gchar *path) {
    g_return_if_fail(path != nullptr);
    GCharPtr uri(g_filename_to_uri(path, nullptr, nullptr));
    if (!uri)
        return;
    make_data_folder();
    gtk_recent_manager_add_item(gtk_recent_manager_get_default(), uri.get());
}
