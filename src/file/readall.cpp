// SPDX-License-Identifier: GPL-2.0-or-later
#include "file/readall.h"

#include "base/gptr.h"
#include "file/parts.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// From this size on, the memory for the bytes is asked for in huge pages: faulting in a large
// file's memory page by page can take longer than reading it.
constexpr gsize HUGE_FROM = gsize(4) << 20;
constexpr gsize HUGE_PAGE = gsize(2) << 20;
// Parts of at least this size are faulted in and read by threads of their own: on a virtual
// machine, the first touch of fresh memory can cost more than the read itself, and the cores
// take it side by side.
constexpr gsize PART_FROM = gsize(8) << 20;

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23 // Linux 5.14; older kernels refuse it, and the pages fault in
#endif

void advise_huge_pages(std::string &bytes) {
#ifdef MADV_HUGEPAGE
    const guintptr start = (guintptr(bytes.data()) + HUGE_PAGE - 1) & ~guintptr(HUGE_PAGE - 1);
    const guintptr end = (guintptr(bytes.data()) + bytes.capacity()) & ~guintptr(HUGE_PAGE - 1);
    if (end > start)
        madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
#else
    (void)bytes;
#endif
}

// Faults in [to, to + len) at once.
void populate(gchar *to, gsize len) {
    const guintptr page = guintptr(sysconf(_SC_PAGESIZE));
    const guintptr start = (guintptr(to) + page - 1) & ~(page - 1);
    const guintptr end = guintptr(to + len) & ~(page - 1);
    if (end > start)
        madvise(reinterpret_cast<void *>(start), end - start, MADV_POPULATE_WRITE);
}

// Reads size bytes of fd into bytes; false on an error or when the file ends before them. The
// memory of a large file is faulted in part by part before the string is sized, which writes every
// byte once more, and the parts are then read side by side.
bool read_size(int fd, std::string &bytes, gsize size) {
    std::string().swap(bytes);
    bytes.reserve(size);
    if (size >= HUGE_FROM)
        advise_huge_pages(bytes);
    const gsize count = parts_count(size, PART_FROM);
    const gsize each = (size / count + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    gchar *to = &bytes[0];
    auto len_of = [&](gsize i) { return i * each < size ? MIN(each, size - i * each) : 0; };
    if (count > 1)
        parts_run(count, [&](gsize i) { populate(to + i * each, len_of(i)); });
    bytes.resize(size);
    std::vector<char> whole(count, false);
    parts_run(count, [&](gsize i) {
        gsize done;
        whole[i] = readall_at(fd, to + i * each, i * each, len_of(i), &done) && done == len_of(i);
    });
    return std::find(whole.begin(), whole.end(), false) == whole.end();
}

// Reads fd from its start to its end, or up to size bytes, into bytes.
bool read_serially(int fd, std::string &bytes, gsize size) {
    bytes.resize(size);
    gsize done;
    const bool ok = readall_at(fd, &bytes[0], 0, size, &done);
    bytes.resize(done);
    return ok;
}

// False when the file is not read here: not a regular file, or a failure, which the caller
// then meets again through GLib, with GLib's own message.
bool read_regular(const gchar *path, std::string &bytes, struct stat &st) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A size of 0 may be the system's word for "unknown" (/proc): GLib reads to the end.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
    // A file that became shorter meanwhile is read again as far as it goes now.
    if (ok && !read_size(fd, bytes, gsize(st.st_size)))
        ok = read_serially(fd, bytes, gsize(st.st_size));
    close(fd);
    return ok;
}

} // namespace

bool readall_at(int fd, gchar *to, gsize offset, gsize len, gsize *done) {
    g_return_val_if_fail(to != nullptr || len == 0, false);
    *done = 0;
    while (*done < len) {
        const ssize_t n = pread(fd, to + *done, len - *done, off_t(offset + *done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0;
        *done += gsize(n);
    }
    return true;
}

bool readall_file(const gchar *path, std::string &bytes, struct stat *state, GError **error) {
    g_return_val_if_fail(path != nullptr && state != nullptr, false);
    try {
        if (read_regular(path, bytes, *state))
            return true;
        std::string().swap(bytes);
        // Taken before the read, as above: a change while it runs shows in a later look.
        if (stat(path, state) != 0)
            *state = {};
        gchar *contents = nullptr;
        gsize len = 0;
        if (!g_file_get_contents(path, &contents, &len, error))
            return false;
        GCharPtr owned(contents);
        bytes.assign(contents, len);
        return true;
    } catch (const std::bad_alloc &) {
        std::string().swap(bytes);
        g_set_error_literal(error, G_FILE_ERROR, G_FILE_ERROR_NOMEM, g_strerror(ENOMEM));
        return false;
    }
}
