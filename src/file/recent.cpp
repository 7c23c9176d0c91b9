// SPDX-License-Identifier: GPL-2.0-or-later
// The desktop's list of recently used files, which the file chooser shows too.
#include "file/recent.h"

#include "app/gptr.h"

#include <gtk/gtk.h>

void recent_add_file(const gchar *path) {
    g_return_if_fail(path != nullptr);
    GCharPtr uri(g_filename_to_uri(path, nullptr, nullptr));
    if (uri)
        gtk_recent_manager_add_item(gtk_recent_manager_get_default(), uri.get());
}
