// SPDX-License-Identifier: GPL-2.0-or-later
// Writing a document's bytes to its file so that a failure never leaves it damaged.
#include "file/safewrite.h"

#include "base/gptr.h"
#include "file/fdwrite.h"
#include "file/saveguard.h"
#include "file/xattrs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int MAX_LINK_DEPTH = 40;
// Written bytes go on to the disk in steps of this size while the rest is still coming.
constexpr off_t WRITEBACK_BYTES = 8 << 20;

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

// Read where the system tells it: setting the mask to learn it would change it for a moment for
// every thread, and a save writes beside the main thread.
mode_t new_file_mode() {
    gchar *status = nullptr;
    unsigned mask = 0;
    bool known = false;
    if (g_file_get_contents("/proc/self/status", &status, nullptr, nullptr)) {
        const gchar *line = strstr(status, "\nUmask:");
        known = line && sscanf(line, "\nUmask: %o", &mask) == 1;
        g_free(status);
    }
    if (!known) {
        const mode_t old = umask(0);
        umask(old);
        mask = old;
    }
    return 0666 & ~mode_t(mask);
}

// A temporary file that is closed and removed unless it has been renamed into place, and the
// note that lets a later start remove it should this process be killed first. It stays locked
// until then, so that a save in the same folder tells it from what a killed save left.
struct TempFile {
    std::string path;
    StateFile note;
    int fd = -1;
    int lock = -1;
    ~TempFile() {
        if (fd >= 0)
            close(fd);
        if (!path.empty())
            unlink(path.c_str());
        if (lock >= 0)
            close(lock);
        saveguard_forget(note);
    }
};

// Creates a temporary file in dir, noted before it exists; false when none can be made there.
// Without a state folder the save goes on unnoted, and removes what killed saves left in dir.
bool create_temp(const gchar *dir, TempFile &temp) {
    const StateFolder folder = saveguard_folder(nullptr);
    // Then no note is kept of this one either, nor was of what a killed save left here.
    if (folder.empty())
        saveguard_remove_leftovers(dir);
    for (int tries = 0; tries < 100; tries++) {
        const std::string path = saveguard_temp_name(dir);
        saveguard_forget(temp.note);
        temp.note = folder.empty()
                        ? StateFile()
                        : saveguard_note_temp(folder, statedir_own_stamp(), path, nullptr);
        temp.fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (temp.fd >= 0) {
            temp.path = path;
            // Held through a descriptor of its own that only reads, so that it outlives the
            // writing one and its closing tells watchers of the folder of no further write.
            temp.lock = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (temp.lock >= 0)
                flock(temp.lock, LOCK_EX | LOCK_NB);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

enum class Outcome { DONE, IN_PLACE, FAILED, SOURCE_FAILED };

// The new bytes read through pass by pass, knowing where a pass ended: a failure elsewhere still
// makes the rest, to learn whether they could all be made.
class Reader {
  public:
    explicit Reader(SafewriteSource &source) : source_(source) {}
    bool next(BytePiece &piece) {
        if (ended_)
            return false;
        started_ = true;
        ended_ = !source_.next(piece);
        return !ended_;
    }
    // Back to the start, unless nothing was taken yet.
    void rewind() {
        if (started_)
            source_.restart();
        started_ = ended_ = false;
    }
    bool failed() const { return source_.failed(); }
    // Makes the rest of the pass; true when the bytes could not all be made.
    bool rest_fails() {
        BytePiece piece;
        while (next(piece)) {
        }
        return failed();
    }

  private:
    SafewriteSource &source_;
    bool started_ = false;
    bool ended_ = false;
};

class MemorySource : public SafewriteSource {
  public:
    MemorySource(const gchar *data, gsize len) : data_(data), len_(len) {}
    bool next(BytePiece &piece) override {
        if (given_)
            return false;
        given_ = true;
        piece = BytePiece(std::string(data_, len_));
        return true;
    }
    void restart() override { given_ = false; }
    bool failed() const override { return false; }

  private:
    const gchar *data_;
    gsize len_;
    bool given_ = false;
};

enum class Written { ALL, SYSTEM_FAILED, SOURCE_FAILED };

// Writes the bytes into fd from its start, *len of them. They go on to the disk as they come,
// so that the flush at the end has little left to wait for.
Written write_through(int fd, Reader &bytes, gsize *len) {
    BytePiece piece;
    off_t at = 0, sent = 0;
    bytes.rewind();
    while (bytes.next(piece)) {
        if (!fdwrite_all(fd, piece.data(), piece.size(), at))
            return Written::SYSTEM_FAILED;
        at += off_t(piece.size());
        if (at - sent >= WRITEBACK_BYTES) {
            fdwrite_start_writeback(fd, sent, at - sent);
            sent = at;
        }
    }
    *len = gsize(at);
    return bytes.failed() ? Written::SOURCE_FAILED : Written::ALL;
}

// Makes the bytes through without writing them; false when they cannot all be made. With
// new_bytes, what a copy's record tells of them is taken on the way, in two passes.
bool read_through(Reader &bytes, SaveguardNewBytes *new_bytes) {
    BytePiece piece;
    bytes.rewind();
    while (bytes.next(piece))
        if (new_bytes)
            new_bytes->add(piece.data(), piece.size());
    if (bytes.failed() || !new_bytes)
        return !bytes.failed();
    bytes.rewind();
    while (bytes.next(piece))
        new_bytes->add_to_blocks(piece.data(), piece.size());
    return !bytes.failed();
}

// Keeps the system's reason for the first failure, and why no copy of the old bytes could be
// kept.
struct Failure {
    int error_number = 0;
    GError **copy_error = nullptr;
    bool without_copy = false;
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

Outcome replace_by_rename(const std::string &target, const struct stat *old, Reader &bytes,
                          Failure &failure) {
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
    gsize len = 0;
    switch (write_through(temp.fd, bytes, &len)) {
    case Written::SYSTEM_FAILED:
        failure.note();
        return Outcome::FAILED;
    case Written::SOURCE_FAILED:
        return Outcome::SOURCE_FAILED;
    case Written::ALL:
        break;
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

void set_unreadable_error(Failure &failure, const std::string &target) {
    GCharPtr shown(g_filename_display_name(target.c_str()));
    g_set_error(failure.copy_error, G_FILE_ERROR, g_file_error_from_errno(failure.error_number),
                "%s: %s", shown.get(), g_strerror(failure.error_number));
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
// kept (failure noted, and why in failure.copy_error).
StateFile keep_copy(const std::string &target, const std::string &old, SaveguardNewBytes &new_bytes,
                    Failure &failure) {
    GError **error = failure.copy_error;
    const StateFolder folder = saveguard_folder(error);
    StateFile copy;
    if (!folder.empty())
        copy = saveguard_keep_copy(folder, statedir_own_stamp(), target, old, new_bytes, error);
    if (copy.empty()) {
        if (errno == 0)
            errno = EIO;
        failure.note();
    }
    return copy;
}

// Overwrites from the start and cuts the rest. The new bytes are made through first, so that
// the old ones are touched only once all can be made. The old bytes are kept first: in a copy
// that a later start offers back should this process be killed part-way, and in memory, to be
// put back at once should the write fail. The copy goes once the new bytes are flushed.
SafeWriteResult write_in_place(const std::string &target, bool existed, Reader &bytes,
                               Failure &failure) {
    const bool guarded = existed && !failure.without_copy;
    SaveguardNewBytes new_bytes;
    if (!read_through(bytes, guarded ? &new_bytes : nullptr))
        return SAFEWRITE_SOURCE_FAILED;
    int fd =
        open(target.c_str(), existed ? O_RDWR | O_CLOEXEC : O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0 && existed && failure.without_copy)
        fd = open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        failure.note();
        if (!existed || failure.without_copy)
            return SAFEWRITE_OPEN_FAILED;
        // The file may be written (checked before), so it is its old bytes that cannot be read.
        set_unreadable_error(failure, target);
        return SAFEWRITE_COPY_FAILED;
    }
    std::string old;
    StateFile copy;
    bool have_old = existed && read_all(fd, old);
    if (guarded) {
        if (!have_old) {
            failure.note();
            set_unreadable_error(failure, target);
            close(fd);
            return SAFEWRITE_COPY_FAILED;
        }
        copy = keep_copy(target, old, new_bytes, failure);
        if (copy.empty()) {
            close(fd);
            return SAFEWRITE_COPY_FAILED;
        }
    }
    gsize len = 0;
    const Written written = write_through(fd, bytes, &len);
    bool ok = written == Written::ALL && ftruncate(fd, off_t(len)) == 0 && fsync(fd) == 0;
    if (!ok && written != Written::SOURCE_FAILED)
        failure.note();
    const bool old_back = !ok && have_old && fdwrite_rewrite(fd, old.data(), old.size());
    // Flushed by the rewrite; a failure of close counts only after one that went well.
    if (!fdwrite_finish(fd, ok, false) && ok) {
        failure.note();
        ok = false;
    }
    // Where neither the new nor the old bytes are known to be on disk, the copy stays for
    // the next start.
    if (ok || old_back)
        saveguard_forget(copy);
    if (!ok && !existed)
        unlink(target.c_str());
    if (ok)
        return SAFEWRITE_OK;
    return written == Written::SOURCE_FAILED ? SAFEWRITE_SOURCE_FAILED : SAFEWRITE_WRITE_FAILED;
}

// Opening for writing, as the file would be written, tells whether the user may change it.
bool may_write(const std::string &target) {
    int fd = open(target.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

SafeWriteResult safewrite_to(const std::string &target, Reader &bytes, Failure &failure) {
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
        switch (replace_by_rename(target, existed ? &st : nullptr, bytes, failure)) {
        case Outcome::DONE:
            return SAFEWRITE_OK;
        case Outcome::FAILED:
            return SAFEWRITE_WRITE_FAILED;
        case Outcome::SOURCE_FAILED:
            return SAFEWRITE_SOURCE_FAILED;
        case Outcome::IN_PLACE:
            break;
        }
    }
    return write_in_place(target, existed, bytes, failure);
}

} // namespace

SafeWriteResult safewrite_file(const gchar *path, const gchar *data, gsize len, int *error_number,
                               GError **copy_error, SafeWriteCopy copy) {
    g_return_val_if_fail(path != nullptr && data != nullptr, SAFEWRITE_OPEN_FAILED);
    MemorySource bytes(data, len);
    return safewrite_stream(path, bytes, error_number, copy_error, copy);
}

SafeWriteResult safewrite_stream(const gchar *path, SafewriteSource &source, int *error_number,
                                 GError **copy_error, SafeWriteCopy copy) {
    g_return_val_if_fail(path != nullptr, SAFEWRITE_OPEN_FAILED);
    Failure failure;
    failure.copy_error = copy_error;
    failure.without_copy = copy == SAFEWRITE_WITHOUT_COPY;
    const std::string target = safewrite_resolve(path);
    Reader bytes(source);
    SafeWriteResult result = safewrite_to(target, bytes, failure);
    // Bytes that cannot be made are the failure to tell, whatever else went wrong.
    if (result != SAFEWRITE_OK && result != SAFEWRITE_SOURCE_FAILED && bytes.rest_fails())
        result = SAFEWRITE_SOURCE_FAILED;
    if (error_number)
        *error_number = result == SAFEWRITE_OK ? 0 : failure.error_number;
    if (result == SAFEWRITE_OK) {
        const StateFolder folder = saveguard_folder(nullptr);
        if (!folder.empty())
            saveguard_forget_copies_of(folder, target);
    }
    return result;
}
