// SPDX-License-Identifier: GPL-2.0-or-later
// Names and probes of document paths: the display name, the writability test, arguments and
// URIs as paths.
#include "file/filename.h"

#include "base/gptr.h"
#include "base/i18n.h"
#include "file/urilist.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A scheme followed by "//", or the scheme "file": an address rather than a name with a colon.
bool reads_as_uri(const gchar *arg) {
    GCharPtr scheme(g_uri_parse_scheme(arg));
    return scheme && (g_ascii_strcasecmp(scheme.get(), "file") == 0 ||
                      g_str_has_prefix(arg + strlen(scheme.get()) + 1, "//"));
}

} // namespace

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

gchar *parse_file_uri(const gchar *arg) {
    g_return_val_if_fail(arg != nullptr, nullptr);
    const bool uri = reads_as_uri(arg);
    if (uri && g_ascii_strncasecmp(arg, "file:", 5) == 0 && !urilist_host_is_local(arg))
        return nullptr; // the library would drop the host and open a local file of that name
    // A name such as "notes:v2.txt" is a file's: "./" keeps the library from reading it as a
    // URI of the scheme "notes".
    GCharPtr given(uri || g_path_is_absolute(arg) ? g_strdup(arg)
                                                  : g_strconcat("./", arg, nullptr));
    GObjectPtr<GFile> file(g_file_new_for_commandline_arg(given.get()));
    if (!g_file_is_native(file.get()))
        return nullptr;
    return g_file_get_path(file.get());
}
