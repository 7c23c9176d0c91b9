// SPDX-License-Identifier: GPL-2.0-or-later
#include "file/fdwrite.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// Wraps POSIX writes, flushes and closes so that success means the whole step went through and
// errno holds the reason when a bool result is false. The other writers build on the loop here,
// which resumes after short writes.
bool fdwrite_all(int fd, const char *data, gsize len, off_t offset) {
    while (len > 0) {
        ssize_t n = offset < 0 ? write(fd, data, len) : pwrite(fd, data, len, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = EIO; // no progress and no reason given
        if (n <= 0)
            return false;
        data += n;
        len -= gsize(n);
        if (offset >= 0)
            offset += n;
    }
    return true;
}

bool fdwrite_rewrite(int fd, const char *data, gsize len) {
    // Cut after writing, so a shorter text leaves no old tail; flushed last to cover both.
    return fdwrite_all(fd, data, len, 0) && ftruncate(fd, off_t(len)) == 0 && fsync(fd) == 0;
}

bool fdwrite_finish(int fd, bool ok, bool flush) {
    // Saved before fsync and close can overwrite errno: after a failed write with ENOSPC, a close
    // failing with EIO still reports ENOSPC.
    int reason = ok ? 0 : (errno ? errno : EIO);
    if (reason == 0 && flush && fsync(fd) != 0)
        reason = errno;
    if (close(fd) != 0 && reason == 0)
        reason = errno;
    errno = reason;
    return reason == 0;
}

bool fdwrite_flush_and_close(int fd) {
    return fdwrite_finish(fd, true);
}

void fdwrite_start_writeback(int fd, off_t offset, off_t len) {
    sync_file_range(fd, offset, len, SYNC_FILE_RANGE_WRITE);
}

void fdwrite_sync_folder(const char *folder) {
    int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}
