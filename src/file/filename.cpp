// SPDX-License-Identifier: GPL-2.0-or-later
// Names and probes of document paths: the display name, the writability test, arguments and
// URIs as paths.
#include "file/filename.h"

#include "app/gptr.h"
#include "app/i18n.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

gint check_file_writable(const gchar *path) {
    g_return_val_if_fail(path != nullptr, 0);
    // Asked of the system without opening, so that the probe neither creates a file nor shows
    // a write to those watching it.
    struct stat st;
    if (stat(path, &st) != 0) {
        if (errno != ENOENT)
            return 0;
        GCharPtr dir(g_path_get_dirname(path));
        return faccessat(AT_FDCWD, dir.get(), W_OK | X_OK, AT_EACCESS) == 0 ? 1 : 0;
    }
    // A FIFO or a device is no document.
    if (!S_ISREG(st.st_mode))
        return 0;
    return faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0 ? 1 : 0;
}

gchar *get_file_basename(const gchar *path, gboolean decorate) {
    GCharPtr name;
    if (!path) {
        // TRANSLATORS: The name of a document that has no file yet, in the title, in the
        // save-changes question and on printed pages.
        name.reset(g_strdup(_("Untitled")));
    } else {
        GCharPtr base(g_path_get_basename(path));
        name.reset(g_filename_display_name(base.get()));
    }
    if (!decorate)
        return name.release();
    if (!path || !g_file_test(path, G_FILE_TEST_EXISTS))
        return g_strconcat("(", name.get(), ")", nullptr);
    if (check_file_writable(path))
        return name.release();
    return g_strconcat("<", name.get(), ">", nullptr);
}

gchar *parse_file_uri(const gchar *uri) {
    g_return_val_if_fail(uri != nullptr, nullptr);
    if (g_str_has_prefix(uri, "file:"))
        return g_filename_from_uri(uri, nullptr, nullptr);
    if (g_path_is_absolute(uri))
        return g_strdup(uri);
    GCharPtr cwd(g_get_current_dir());
    return g_build_filename(cwd.get(), uri, nullptr);
}
