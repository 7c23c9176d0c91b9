// SPDX-License-Identifier: GPL-2.0-or-later
// Writing a document's bytes to its file so that a failure never leaves it damaged.
#include "file/safewrite.h"

#include "app/gptr.h"
#include "file/fdwrite.h"
#include "file/saveguard.h"
#include "file/xattrs.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int MAX_LINK_DEPTH = 40;

// The file a path names after following symbolic links, even a link to a missing file, as
// an absolute path: notes and copies name it for a later start in any folder.
std::string safewrite_resolve(const gchar *path) {
    std::string p = path;
    if (!g_path_is_absolute(path)) {
        GCharPtr cwd(g_get_current_dir());
        GCharPtr joined(g_build_filename(cwd.get(), path, nullptr));
        p = joined.get();
    }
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

mode_t new_file_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// A temporary file that is closed and removed unless it has been renamed into place, and the
// note that lets a later start remove it should this process be killed first.
struct TempFile {
    std::string path;
    std::string note;
    int fd = -1;
    ~TempFile() {
        if (fd >= 0)
            close(fd);
        if (!path.empty())
            unlink(path.c_str());
        saveguard_forget(note);
    }
};

// Creates a temporary file in dir, noted before it exists; false when none can be made there.
// Without a state folder the save goes on unnoted.
bool create_temp(const gchar *dir, TempFile &temp) {
    const std::string folder = saveguard_folder(nullptr);
    for (int tries = 0; tries < 100; tries++) {
        const std::string path = saveguard_temp_name(dir);
        saveguard_forget(temp.note);
        temp.note = folder.empty()
                        ? std::string()
                        : saveguard_note_temp(folder, statedir_own_stamp(), path, nullptr);
        temp.fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (temp.fd >= 0) {
            temp.path = path;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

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
    TempFile temp;
    if (!create_temp(dir.get(), temp))
        return Outcome::IN_PLACE;
    if (old && !carry_owner(temp.fd, *old))
        return Outcome::IN_PLACE;
    // After fchown, which may clear the set-id bits.
    mode_t mode = old ? (old->st_mode & 07777) : new_file_mode();
    if (fchmod(temp.fd, mode) != 0) {
        failure.note();
        return Outcome::FAILED;
    }
    // After the mode, which would change the access list.
    if (old && !xattrs_carry(target.c_str(), temp.fd))
        return Outcome::IN_PLACE;
    if (!fdwrite_all(temp.fd, data, len, 0)) {
        failure.note();
        return Outcome::FAILED;
    }
    int fd = temp.fd;
    temp.fd = -1;
    if (!fdwrite_flush_and_close(fd) || rename(temp.path.c_str(), target.c_str()) != 0) {
        failure.note();
        return Outcome::FAILED;
    }
    temp.path.clear();
    fdwrite_sync_folder(dir.get());
    return Outcome::DONE;
}

bool read_all(int fd, std::string &bytes) {
    struct stat st;
    if (fstat(fd, &st) == 0)
        bytes.reserve(gsize(st.st_size));
    char buf[64 * 1024];
    off_t at = 0;
    for (;;) {
        ssize_t n = pread(fd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0;
        bytes.append(buf, gsize(n));
        at += n;
    }
}

// A copy of the old bytes in the state folder, complete and flushed; empty when none could be
// kept (failure noted).
std::string keep_copy(const std::string &target, const std::string &old, const gchar *data,
                      gsize len, Failure &failure) {
    GErrorOut error;
    const std::string folder = saveguard_folder(error.out());
    std::string copy;
    if (!folder.empty())
        copy =
            saveguard_keep_copy(folder, statedir_own_stamp(), target, old, data, len, error.out());
    if (copy.empty()) {
        if (errno == 0)
            errno = EIO;
        failure.note();
    }
    return copy;
}

// Overwrites from the start and cuts the rest. The old bytes are kept first: in a copy that a
// later start offers back should this process be killed part-way, and in memory, to be put
// back at once should the write fail. The copy goes once the new bytes are flushed.
SafeWriteResult write_in_place(const std::string &target, bool existed, const gchar *data,
                               gsize len, Failure &failure) {
    int fd =
        open(target.c_str(), existed ? O_RDWR | O_CLOEXEC : O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        failure.note();
        // The file may be written (checked before), so it is its old bytes that cannot be read.
        return existed ? SAFEWRITE_COPY_FAILED : SAFEWRITE_OPEN_FAILED;
    }
    std::string old, copy;
    if (existed) {
        if (!read_all(fd, old)) {
            failure.note();
            close(fd);
            return SAFEWRITE_COPY_FAILED;
        }
        copy = keep_copy(target, old, data, len, failure);
        if (copy.empty()) {
            close(fd);
            return SAFEWRITE_COPY_FAILED;
        }
    }
    bool ok = fdwrite_all(fd, data, len, 0) && ftruncate(fd, off_t(len)) == 0 && fsync(fd) == 0;
    if (!ok)
        failure.note();
    bool old_back = false;
    if (!ok && existed)
        old_back = fdwrite_all(fd, old.data(), old.size(), 0) &&
                   ftruncate(fd, off_t(old.size())) == 0 && fsync(fd) == 0;
    if (close(fd) != 0 && ok) {
        failure.note();
        ok = false;
    }
    // Where neither the new nor the old bytes are known to be on disk, the copy stays for
    // the next start.
    if (ok || old_back)
        saveguard_forget(copy);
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
