// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/chooser_env.h"

#include "base/gptr.h"
#include "support/temp_dir.h"

#include <glib/gstdio.h>
#include <gtk/gtk.h>

// Redirects the toolkit's per-user data through the process environment, replacing a value already
// set there, and looks paths up in the recent list by their file URI.
bool keep_chooser_files_private() {
    const std::string dir = lasting_temp_dir("vellit-data-XXXXXX");
    GCharPtr gtk_config(g_build_filename(g_get_user_config_dir(), "gtk-2.0", nullptr));
    g_mkdir_with_parents(gtk_config.get(), 0700);
    return g_setenv("XDG_DATA_HOME", dir.c_str(), TRUE);
}

bool recent_list_has(const std::string &path) {
    GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    GtkRecentInfo *info =
        gtk_recent_manager_lookup_item(gtk_recent_manager_get_default(), uri.get(), nullptr);
    if (info)
        gtk_recent_info_unref(info);
    // The pointer is only compared with null here, as its reference has been given back.
    return info != nullptr;
}
