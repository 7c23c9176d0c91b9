// SPDX-License-Identifier: GPL-2.0-or-later
#include "file/readall.h"

#include "app/gptr.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// From this size on, the memory for the bytes is asked for in huge pages: faulting in a large
// file's memory page by page can take longer than reading it.
constexpr gsize HUGE_FROM = gsize(4) << 20;
constexpr gsize HUGE_PAGE = gsize(2) << 20;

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

// False when the file is not read here: not a regular file, or a failure, which the caller
// then meets again through GLib, with GLib's own message.
bool read_regular(const gchar *path, std::string &bytes) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        const gsize size = gsize(st.st_size);
        std::string().swap(bytes);
        bytes.reserve(size);
        if (size >= HUGE_FROM)
            advise_huge_pages(bytes);
        bytes.resize(size);
        gsize done = 0;
        while (ok && done < size) {
            const ssize_t n = read(fd, &bytes[done], size - done);
            if (n < 0 && errno == EINTR)
                continue;
            ok = n >= 0;
            if (n <= 0)
                break; // the file has become shorter
            done += gsize(n);
        }
        bytes.resize(done);
    }
    close(fd);
    return ok;
}

} // namespace

bool readall_file(const gchar *path, std::string &bytes, GError **error) {
    g_return_val_if_fail(path != nullptr, false);
    try {
        if (read_regular(path, bytes))
            return true;
        std::string().swap(bytes);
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
