// SPDX-License-Identifier: GPL-2.0-or-later
// The state folders and process stamps.
#include "file/statedir.h"

#include "base/gptr.h"
#include "base/i18n.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void set_file_error(GError **error, GFileError code, const char *file, const char *reason) {
    GCharPtr shown(g_filename_display_name(file));
    g_set_error(error, G_FILE_ERROR, code, "%s: %s", shown.get(), reason);
}

void set_errno_error(GError **error, int saved, const char *file) {
    set_file_error(error, g_file_error_from_errno(saved), file, g_strerror(saved));
}

// A folder is trusted when it is the user's own and no one else may write to it; a link to
// it only when the link is the user's own too, or someone else could change where it points.
bool check_private(const char *path, GError **error) {
    struct stat st;
    if (lstat(path, &st) != 0 ||
        (S_ISLNK(st.st_mode) && st.st_uid == getuid() && stat(path, &st) != 0)) {
        set_errno_error(error, errno, path);
        return false;
    }
    const char *refused = nullptr;
    if (S_ISLNK(st.st_mode))
        // TRANSLATORS: Shown as "FOLDER: this" when the folder where drafts and copies of
        // old text are kept is refused; lower case, as it follows a colon.
        refused = _("not used, as it is a link that belongs to another user");
    else if (!S_ISDIR(st.st_mode))
        refused = g_strerror(ENOTDIR);
    else if (st.st_uid != getuid())
        // TRANSLATORS: Shown as "FOLDER: this", as above.
        refused = _("not used, as it belongs to another user");
    else if (st.st_mode & (S_IWGRP | S_IWOTH))
        // TRANSLATORS: Shown as "FOLDER: this", as above.
        refused = _("not used, as other users may write to it");
    if (refused)
        set_file_error(error, G_FILE_ERROR_PERM, path, refused);
    return !refused;
}

bool make_private(const char *path, GError **error) {
    if (g_mkdir_with_parents(path, 0700) != 0 && errno != EEXIST) {
        set_errno_error(error, errno, path);
        return false;
    }
    return check_private(path, error);
}

// The start time of a process, field 22 of /proc/PID/stat; 0 when the process is gone. The
// command name in field 2 may hold spaces and parentheses, so counting starts after its last ')'.
guint64 process_start_time(gint64 pid) {
    GCharPtr path(g_strdup_printf("/proc/%" G_GINT64_FORMAT "/stat", pid));
    gchar *raw = nullptr;
    if (!g_file_get_contents(path.get(), &raw, nullptr, nullptr))
        return 0;
    GCharPtr contents(raw);
    const char *p = strrchr(contents.get(), ')');
    if (!p)
        return 0;
    GStrvPtr fields(g_strsplit(p + 2, " ", 0));
    // Fields from 3 on: state is index 0, so start time (field 22) is index 19.
    if (g_strv_length(fields.get()) < 20)
        return 0;
    guint64 start = 0;
    if (!g_ascii_string_to_unsigned(fields.get()[19], 10, 1, G_MAXUINT64, &start, nullptr))
        return 0;
    return start;
}

} // namespace

std::string statedir_folder(const char *name, GError **error) {
    // The program's own folder first, so that nothing is made inside one that is not trusted.
    GCharPtr top(g_build_filename(g_get_user_state_dir(), "vellit", nullptr));
    GCharPtr path(g_build_filename(top.get(), name, nullptr));
    if (!make_private(top.get(), error) || !make_private(path.get(), error))
        return std::string();
    return path.get();
}

bool statedir_read_file(const std::string &file, gsize max, std::string *bytes, bool *complete,
                        GError **error, bool own_only) {
    bytes->clear();
    // Without waiting: a FIFO put in place of a file would block the open for good.
    const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        const int saved = errno;
        if (fd >= 0)
            close(fd);
        set_errno_error(error, saved, file.c_str());
        return false;
    }
    const char *refused = nullptr;
    if (!S_ISREG(st.st_mode))
        // TRANSLATORS: Shown as "FILE: this" for a file of the folder of drafts and copies of
        // old text; lower case, as it follows a colon.
        refused = _("not a regular file");
    else if (own_only && st.st_uid != getuid())
        // TRANSLATORS: Shown as "FILE: this", as above.
        refused = _("not used, as it belongs to another user");
    if (refused) {
        close(fd);
        set_file_error(error, G_FILE_ERROR_INVAL, file.c_str(), refused);
        return false;
    }
    bytes->reserve(std::min<gsize>(max, gsize(st.st_size)));
    char buf[64 * 1024];
    bool more = true;
    while (bytes->size() < max) {
        const ssize_t n = read(fd, buf, std::min<gsize>(sizeof buf, max - bytes->size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int saved = errno;
            close(fd);
            set_errno_error(error, saved, file.c_str());
            return false;
        }
        if (n == 0) {
            more = false;
            break;
        }
        bytes->append(buf, gsize(n));
    }
    if (more) // at the limit: whether anything follows
        more = read(fd, buf, 1) > 0;
    close(fd);
    if (complete)
        *complete = !more;
    return true;
}

bool statedir_is_regular(const std::string &folder, const char *name) {
    GStatBuf st;
    const std::string file = folder + G_DIR_SEPARATOR_S + name;
    return g_lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

ProcessStamp statedir_own_stamp() {
    // Taken again in a forked child, which is a process of its own.
    static ProcessStamp own;
    if (own.pid != getpid()) {
        own.pid = getpid();
        own.start_time = process_start_time(own.pid);
    }
    return own;
}

std::string statedir_stamp_to_string(const ProcessStamp &stamp) {
    GCharPtr text(
        g_strdup_printf("%" G_GINT64_FORMAT "-%" G_GUINT64_FORMAT, stamp.pid, stamp.start_time));
    return text.get();
}

bool statedir_stamp_from_string(const char *text, ProcessStamp *stamp) {
    const char *dash = text ? strchr(text, '-') : nullptr;
    if (!dash)
        return false;
    std::string pid(text, dash - text);
    guint64 p = 0, start = 0;
    if (!g_ascii_string_to_unsigned(pid.c_str(), 10, 1, G_MAXINT32, &p, nullptr) ||
        !g_ascii_string_to_unsigned(dash + 1, 10, 0, G_MAXUINT64, &start, nullptr))
        return false;
    stamp->pid = static_cast<gint64>(p);
    stamp->start_time = start;
    return true;
}

bool statedir_stamp_alive(const ProcessStamp &stamp) {
    if (stamp.pid <= 0)
        return false;
    guint64 start = process_start_time(stamp.pid);
    return start != 0 && start == stamp.start_time;
}

bool statedir_parse_record(
    const char *data, gsize len, const char *magic,
    const std::function<bool(const std::string &key, const char *value)> &field, gsize *body_at) {
    const gsize magic_len = strlen(magic);
    if (len < magic_len || memcmp(data, magic, magic_len) != 0)
        return false;
    const char *end = g_strstr_len(data, gssize(len), "\n\n");
    if (!end)
        return false;
    std::string record(data + magic_len, end - data - magic_len + 1);
    GStrvPtr lines(g_strsplit(record.c_str(), "\n", -1));
    for (gchar **l = lines.get(); *l; l++) {
        if (!**l)
            continue;
        const char *eq = strchr(*l, '=');
        if (!eq || !field(std::string(*l, eq - *l), eq + 1))
            return false;
    }
    *body_at = gsize(end - data) + 2;
    return true;
}

void statedir_set_file_error(GError **error, int saved, const std::string &file, const char *what) {
    GCharPtr shown(g_filename_display_name(file.c_str()));
    g_set_error(error, G_FILE_ERROR, g_file_error_from_errno(saved), "%s: %s: %s", shown.get(),
                what, g_strerror(saved));
    errno = saved;
}

std::string statedir_record_value(const std::string &value) {
    GCharPtr escaped(g_uri_escape_string(value.c_str(), "/", FALSE));
    return escaped.get();
}
