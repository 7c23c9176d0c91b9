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
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A scheme followed by "//", or the scheme "file": an address rather than a name with a colon.
bool reads_as_uri(const gchar *arg) {
    GCharPtr scheme(g_uri_parse_scheme(arg));
    return scheme && (g_ascii_strcasecmp(scheme.get(), "file") == 0 ||
                      g_str_has_prefix(arg + strlen(scheme.get()) + 1, "//"));
}

// Whether dir/NAME/.. is dir: when NAME is a folder and no link. After a link the system goes
// to the parent of the folder it points to.
bool goes_back_up(const std::string &dir_and_name) {
    const size_t slash = dir_and_name.rfind('/');
    if (dir_and_name.compare(slash + 1, std::string::npos, "..") == 0)
        return false;
    struct stat st;
    return lstat(dir_and_name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An absolute path without its "." parts and repeated separators, and without each "NAME/.."
// that the system would read as the text does; any other ".." is left for the system.
std::string tidy_path(const gchar *absolute) {
    std::string out; // "" for the root
    GStrvPtr parts(g_strsplit(absolute, G_DIR_SEPARATOR_S, -1));
    for (gchar **p = parts.get(); *p; p++) {
        const std::string part = *p;
        if (part.empty() || part == "." || (part == ".." && out.empty()))
            continue;
        if (part == ".." && goes_back_up(out))
            out.resize(out.rfind('/'));
        else
            out += G_DIR_SEPARATOR_S + part;
    }
    // "name/" asks for a folder, as the system reads it.
    if (out.empty() || g_str_has_suffix(absolute, G_DIR_SEPARATOR_S))
        out += G_DIR_SEPARATOR_S;
    return out;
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
    if (!reads_as_uri(arg)) {
        // Joined as text, the system resolving what follows: GIO would drop "link/.." as text.
        GCharPtr cwd(g_get_current_dir());
        GCharPtr joined(g_path_is_absolute(arg) ? g_strdup(arg)
                                                : g_build_filename(cwd.get(), arg, nullptr));
        return g_strdup(tidy_path(joined.get()).c_str());
    }
    if (g_ascii_strncasecmp(arg, "file:", 5) == 0 && !urilist_host_is_local(arg))
        return nullptr; // the library would drop the host and open a local file of that name
    GObjectPtr<GFile> file(g_file_new_for_commandline_arg(arg));
    if (!g_file_is_native(file.get()))
        return nullptr;
    return g_file_get_path(file.get());
}

gboolean filename_same_file(const gchar *a, const gchar *b) {
    g_return_val_if_fail(a != nullptr && b != nullptr, FALSE);
    struct stat sa, sb;
    const bool a_exists = stat(a, &sa) == 0, b_exists = stat(b, &sb) == 0;
    if (a_exists || b_exists)
        return a_exists && b_exists && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    if (strcmp(a, b) == 0)
        return TRUE;
    GCharPtr base_a(g_path_get_basename(a)), base_b(g_path_get_basename(b));
    GCharPtr dir_a(g_path_get_dirname(a)), dir_b(g_path_get_dirname(b));
    return strcmp(base_a.get(), base_b.get()) == 0 && filename_same_file(dir_a.get(), dir_b.get())
               ? TRUE
               : FALSE;
}
