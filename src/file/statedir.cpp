// SPDX-License-Identifier: GPL-2.0-or-later
// The state folders and process stamps.
#include "file/statedir.h"

#include "base/gptr.h"
#include "base/i18n.h"
#include "file/fdwrite.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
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

// A folder is trusted when it is the user's own and no one else may write to it.
bool check_private(int fd, const char *shown, GError **error) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
        set_errno_error(error, errno, shown);
        return false;
    }
    const char *refused = nullptr;
    if (st.st_uid != getuid())
        // TRANSLATORS: Shown as "FOLDER: this" when the folder where drafts and copies of
        // old text are kept is refused; lower case, as it follows a colon.
        refused = _("not used, as it belongs to another user");
    else if (st.st_mode & (S_IWGRP | S_IWOTH))
        // TRANSLATORS: Shown as "FOLDER: this", as above.
        refused = _("not used, as other users may write to it");
    if (refused)
        set_file_error(error, G_FILE_ERROR_PERM, shown, refused);
    return !refused;
}

// Opens the folder name in dirfd, made with mode 0700 where missing; a link only when it is the
// user's own, or someone else could change where it points. The checks are made on the folder
// opened, so that nothing put in its place meanwhile is taken for it.
int open_private(int dirfd, const char *name, const char *shown, GError **error) {
    struct stat st;
    if ((mkdirat(dirfd, name, 0700) != 0 && errno != EEXIST) ||
        fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        set_errno_error(error, errno, shown);
        return -1;
    }
    const bool link = S_ISLNK(st.st_mode);
    if (link && st.st_uid != getuid()) {
        set_file_error(error, G_FILE_ERROR_PERM, shown,
                       // TRANSLATORS: Shown as "FOLDER: this", as above.
                       _("not used, as it is a link that belongs to another user"));
        return -1;
    }
    const int fd =
        openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (link ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        if (errno == ENOTDIR)
            set_file_error(error, G_FILE_ERROR_PERM, shown, g_strerror(ENOTDIR));
        else
            set_errno_error(error, errno, shown);
        return -1;
    }
    if (!check_private(fd, shown, error)) {
        close(fd);
        return -1;
    }
    return fd;
}

// The folders of this process, held from their first use and checked again at each (the user
// may have opened one to others since). A descriptor once handed out is never closed, as a
// worker may still be writing through its copy.
struct HeldFolders {
    int top = -1;
    std::map<std::string, int> folders;
};
HeldFolders held;
std::mutex held_lock;

bool removed(int fd) {
    struct stat st;
    return fstat(fd, &st) != 0 || st.st_nlink == 0;
}

// The program's own folder first, so that nothing is made inside one that is not trusted.
int open_top(const char *top, GError **error) {
    const gchar *state_home = g_get_user_state_dir();
    g_mkdir_with_parents(state_home, 0700); // a failure shows in the open
    const int base = open(state_home, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (base < 0) {
        set_errno_error(error, errno, top);
        return -1;
    }
    const int fd = open_private(base, "vellit", top, error);
    close(base);
    return fd;
}

bool read_opened(int fd, const char *shown, gsize max, std::string *bytes, bool *complete,
                 GError **error, bool own_only) {
    bytes->clear();
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        const int saved = errno;
        if (fd >= 0)
            close(fd);
        set_errno_error(error, saved, shown);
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
        set_file_error(error, G_FILE_ERROR_INVAL, shown, refused);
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
            set_errno_error(error, saved, shown);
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

// The start time of a process, field 22 of /proc/PID/stat; 0 when the process is gone, or has
// ended and waits for its parent to reap it (state Z or X, field 3). The command name in field
// 2 may hold spaces and parentheses, so counting starts after its last ')'.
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
    const char state = fields.get()[0][0];
    if (state == 'Z' || state == 'X')
        return 0;
    guint64 start = 0;
    if (!g_ascii_string_to_unsigned(fields.get()[19], 10, 1, G_MAXUINT64, &start, nullptr))
        return 0;
    return start;
}

} // namespace

StateFolder statedir_folder(const char *name, GError **error) {
    GCharPtr top(g_build_filename(g_get_user_state_dir(), "vellit", nullptr));
    GCharPtr path(g_build_filename(top.get(), name, nullptr));
    std::lock_guard<std::mutex> locked(held_lock);
    if (held.top < 0 || removed(held.top)) {
        held.folders.clear();
        held.top = open_top(top.get(), error);
        if (held.top < 0)
            return StateFolder();
    } else if (!check_private(held.top, top.get(), error)) {
        return StateFolder();
    }
    auto found = held.folders.find(name);
    if (found != held.folders.end() && !removed(found->second))
        return check_private(found->second, path.get(), error)
                   ? StateFolder{found->second, path.get()}
                   : StateFolder();
    const int fd = open_private(held.top, name, path.get(), error);
    if (fd < 0)
        return StateFolder();
    held.folders[name] = fd;
    return StateFolder{fd, path.get()};
}

StateFolder statedir_open_folder(const std::string &path, GError **error) {
    const int fd = open_private(AT_FDCWD, path.c_str(), path.c_str(), error);
    return fd < 0 ? StateFolder() : StateFolder{fd, path};
}

void statedir_close(StateFolder &folder) {
    if (folder.fd >= 0)
        close(folder.fd);
    folder.fd = -1;
}

int statedir_open_at(const StateFolder &folder, const std::string &name, int flags) {
    return openat(folder.fd, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
}

int statedir_create_temp(const StateFolder &folder, const std::string &prefix, std::string *name,
                         bool readable) {
    static const char chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int tries = 0; tries < 100; tries++) {
        std::string candidate = prefix;
        for (int i = 0; i < 6; i++)
            candidate += chars[g_random_int_range(0, int(sizeof chars - 1))];
        const int fd =
            statedir_open_at(folder, candidate, (readable ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL);
        if (fd >= 0) {
            // Written in one go, as a file opened for waiting writes would be.
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            *name = candidate;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

bool statedir_rename(const StateFolder &folder, const std::string &from, const std::string &to) {
    return renameat(folder.fd, from.c_str(), folder.fd, to.c_str()) == 0;
}

bool statedir_remove(const StateFile &file) {
    return unlinkat(file.folder.fd, file.name.c_str(), 0) == 0;
}

void statedir_sync(const StateFolder &folder) {
    if (folder.fd >= 0)
        fsync(folder.fd);
}

bool statedir_replace_file(const StateFolder &folder, const std::string &name,
                           const std::string &bytes, GError **error) {
    std::string temp;
    const int fd = statedir_create_temp(folder, "." + name + ".", &temp);
    bool ok = fd >= 0 && fdwrite_finish(fd, fdwrite_all(fd, bytes.data(), bytes.size()));
    ok = ok && statedir_rename(folder, temp, name);
    if (!ok) {
        const int saved = errno;
        if (fd >= 0)
            unlinkat(folder.fd, temp.c_str(), 0);
        set_errno_error(error, saved, StateFile{folder, name}.path().c_str());
        return false;
    }
    statedir_sync(folder);
    return true;
}

std::vector<std::string> statedir_list(const StateFolder &folder) {
    std::vector<std::string> names;
    // A description of its own, so that listings never share a position.
    const int fd = openat(folder.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            close(fd);
        return names;
    }
    while (const struct dirent *entry = readdir(dir))
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    closedir(dir);
    return names;
}

bool statedir_stat(const StateFile &file, struct stat *st) {
    return fstatat(file.folder.fd, file.name.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool statedir_is_regular(const StateFile &file) {
    struct stat st;
    return statedir_stat(file, &st) && S_ISREG(st.st_mode);
}

bool statedir_read_file(const StateFile &file, gsize max, std::string *bytes, bool *complete,
                        GError **error) {
    // Without waiting: a FIFO put in place of a file would block the open for good.
    const int fd = statedir_open_at(file.folder, file.name, O_RDONLY);
    return read_opened(fd, file.path().c_str(), max, bytes, complete, error, true);
}

bool statedir_read_path(const std::string &path, gsize max, std::string *bytes, GError **error) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    return read_opened(fd, path.c_str(), max, bytes, nullptr, error, false);
}

ProcessStamp statedir_own_stamp() {
    // Taken again in a forked child, which is a process of its own.
    static ProcessStamp own;
    // The pid starts as 0, which no caller has, so the first call always fills the stamp.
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
    // Signs, spaces and trailing characters are refused: "12-34" gives 12 and 34, but "12-34-5"
    // fails on "34-5". The stamp is written only once both numbers are good.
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
    // Without the test for 0, a stamp whose start time is 0 would match a process that is gone.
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
    // The first of the two newlines is kept as the end of the last line. With the magic "M\n" and
    // the data "M\nk=v\n\nbody", end is at 5, the record is the 4 bytes "k=v\n" and the body
    // begins at 7. With no fields, the magic's own newline is the first of the pair and the record
    // is empty.
    std::string record(data + magic_len, end - data - magic_len + 1);
    GStrvPtr lines(g_strsplit(record.c_str(), "\n", -1));
    for (gchar **l = lines.get(); *l; l++) {
        if (!**l)
            continue;
        // Only the first "=" divides the line, so a value may hold more of them.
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
    // Set last, because the calls above may change it.
    errno = saved;
}

std::string statedir_record_value(const std::string &value) {
    // A newline becomes %0A and "%" becomes %25, while "/" stays readable in paths.
    GCharPtr escaped(g_uri_escape_string(value.c_str(), "/", FALSE));
    return escaped.get();
}
