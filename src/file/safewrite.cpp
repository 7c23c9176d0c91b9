// Writing a document's bytes to its file so that a failure never leaves it damaged.
#include "file/safewrite.h"

#include "app/gptr.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int MAX_LINK_DEPTH = 40;

// The file a path names after following symbolic links, even a link to a missing file.
std::string safewrite_resolve(const gchar *path) {
    std::string p = path;
    for (int depth = 0; depth < MAX_LINK_DEPTH; depth++) {
        struct stat st;
        if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        GCharPtr target(g_file_read_link(p.c_str(), nullptr));
        if (!target)
            break;
        if (g_path_is_absolute(target.get())) {
            p = target.get();
        } else {
            GCharPtr dir(g_path_get_dirname(p.c_str()));
            GCharPtr joined(g_build_filename(dir.get(), target.get(), nullptr));
            p = joined.get();
        }
    }
    return p;
}

bool write_all(int fd, const gchar *data, gsize len, off_t offset) {
    while (len > 0) {
        ssize_t n = pwrite(fd, data, len, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = EIO; // no progress and no reason given
        if (n <= 0)
            return false;
        data += n;
        len -= gsize(n);
        offset += n;
    }
    return true;
}

// Flushes and closes fd; either failing fails the save, and errno tells the first reason.
bool flush_and_close(int fd) {
    int reason = fsync(fd) == 0 ? 0 : errno;
    if (close(fd) != 0 && reason == 0)
        reason = errno;
    errno = reason;
    return reason == 0;
}

// Makes a rename in dir last through a crash; the new contents are already on disk.
void sync_directory(const gchar *dir) {
    int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

mode_t new_file_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// A temporary file that is closed and removed unless it has been renamed into place.
struct TempFile {
    std::string path;
    int fd = -1;
    ~TempFile() {
        if (fd >= 0)
            close(fd);
        if (!path.empty())
            unlink(path.c_str());
    }
};

enum class Outcome { DONE, IN_PLACE, FAILED };

// Keeps the system's reason for the first failure.
struct Failure {
    int error_number = 0;
    void note() {
        if (error_number == 0)
            error_number = errno;
    }
};

// Gives the temporary file the owner and group of the old one; false when that is not allowed.
bool carry_owner(int fd, const struct stat &old) {
    struct stat st;
    if (fstat(fd, &st) != 0)
        return false;
    if (st.st_uid == old.st_uid && st.st_gid == old.st_gid)
        return true;
    return fchown(fd, old.st_uid, old.st_gid) == 0;
}

Outcome replace_by_rename(const std::string &target, const struct stat *old, const gchar *data,
                          gsize len, Failure &failure) {
    GCharPtr dir(g_path_get_dirname(target.c_str()));
    GCharPtr base(g_path_get_basename(target.c_str()));
    GCharPtr name(g_strconcat(".", base.get(), ".XXXXXX", nullptr));
    GCharPtr tmpl(g_build_filename(dir.get(), name.get(), nullptr));
    TempFile temp;
    temp.fd = g_mkstemp_full(tmpl.get(), O_WRONLY | O_CLOEXEC, 0600);
    if (temp.fd < 0)
        return Outcome::IN_PLACE;
    temp.path = tmpl.get();
    if (old && !carry_owner(temp.fd, *old))
        return Outcome::IN_PLACE;
    // After fchown, which may clear the set-id bits.
    mode_t mode = old ? (old->st_mode & 07777) : new_file_mode();
    if (fchmod(temp.fd, mode) != 0 || !write_all(temp.fd, data, len, 0)) {
        failure.note();
        return Outcome::FAILED;
    }
    int fd = temp.fd;
    temp.fd = -1;
    if (!flush_and_close(fd) || rename(temp.path.c_str(), target.c_str()) != 0) {
        failure.note();
        return Outcome::FAILED;
    }
    temp.path.clear();
    sync_directory(dir.get());
    return Outcome::DONE;
}

// Overwrites from the start and cuts the rest, so the old bytes can be put back on failure.
SafeWriteResult write_in_place(const std::string &target, bool existed, const gchar *data,
                               gsize len, Failure &failure) {
    GCharPtr old_bytes;
    gsize old_len = 0;
    gchar *bytes = nullptr;
    if (existed && g_file_get_contents(target.c_str(), &bytes, &old_len, nullptr))
        old_bytes.reset(bytes);
    int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        failure.note();
        return SAFEWRITE_OPEN_FAILED;
    }
    bool ok = write_all(fd, data, len, 0) && ftruncate(fd, off_t(len)) == 0 && fsync(fd) == 0;
    if (!ok)
        failure.note();
    if (!ok && old_bytes) {
        write_all(fd, old_bytes.get(), old_len, 0);
        if (ftruncate(fd, off_t(old_len)) == 0)
            fsync(fd);
    }
    if (close(fd) != 0 && ok) {
        failure.note();
        ok = false;
    }
    if (!ok && !existed)
        unlink(target.c_str());
    return ok ? SAFEWRITE_OK : SAFEWRITE_WRITE_FAILED;
}

// Opening for writing, as the file would be written, tells whether the user may change it.
bool may_write(const std::string &target) {
    int fd = open(target.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

SafeWriteResult safewrite_to(const std::string &target, const gchar *data, gsize len,
                             Failure &failure) {
    struct stat st;
    bool existed = stat(target.c_str(), &st) == 0;
    // Writing to a FIFO or a device would block or go nowhere.
    if (existed && !S_ISREG(st.st_mode))
        return SAFEWRITE_OPEN_FAILED;
    if (existed && !may_write(target)) {
        failure.note();
        return SAFEWRITE_OPEN_FAILED;
    }
    if (!existed || st.st_nlink == 1) {
        Outcome outcome = replace_by_rename(target, existed ? &st : nullptr, data, len, failure);
        if (outcome == Outcome::DONE)
            return SAFEWRITE_OK;
        if (outcome == Outcome::FAILED)
            return SAFEWRITE_WRITE_FAILED;
    }
    return write_in_place(target, existed, data, len, failure);
}

} // namespace

SafeWriteResult safewrite_file(const gchar *path, const gchar *data, gsize len, int *error_number) {
    g_return_val_if_fail(path != nullptr && data != nullptr, SAFEWRITE_OPEN_FAILED);
    Failure failure;
    SafeWriteResult result = safewrite_to(safewrite_resolve(path), data, len, failure);
    if (error_number)
        *error_number = result == SAFEWRITE_OK ? 0 : failure.error_number;
    return result;
}
