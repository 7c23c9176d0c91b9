// SPDX-License-Identifier: GPL-2.0-or-later
#include "file/prefetch.h"

#include "file/charset.h"

#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>

namespace {

// A smaller file is read and decoded in a few milliseconds.
constexpr gsize PREFETCH_FROM = gsize(1) << 20;

struct Prefetch {
    std::string path;
    DocioFormat wanted;
    GThread *thread = nullptr;
    // The worker's, read once it has been joined.
    bool ok = false;
    DocioText doc;
    DocioDisk disk;
};

std::unique_ptr<Prefetch> prefetch;

gpointer read_in_worker(gpointer data) {
    Prefetch *p = static_cast<Prefetch *>(data);
    const gchar *path = p->path.c_str();
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode) || gsize(st.st_size) < PREFETCH_FROM)
        return nullptr;
    try {
        std::string bytes;
        p->ok = docio_read_file(path, bytes, p->disk, nullptr) && p->disk.exists &&
                docio_decode(std::move(bytes), p->wanted, path, p->doc, nullptr);
    } catch (const std::bad_alloc &) {
        p->ok = false; // read again, where running short is told
    }
    return nullptr;
}

bool same_time(const struct timespec &a, const struct timespec &b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool file_unchanged(const gchar *path, const struct stat &read) {
    struct stat now;
    return stat(path, &now) == 0 && now.st_dev == read.st_dev && now.st_ino == read.st_ino &&
           now.st_size == read.st_size && same_time(now.st_mtim, read.st_mtim) &&
           same_time(now.st_ctim, read.st_ctim);
}

} // namespace

void prefetch_start(const gchar *path, const DocioFormat &wanted) {
    g_return_if_fail(path != nullptr && !prefetch);
    // Detection reads the locale's row; it is looked up here, not by two threads at once.
    get_encoding_code();
    prefetch = std::make_unique<Prefetch>();
    prefetch->path = path;
    prefetch->wanted = wanted;
    prefetch->thread = g_thread_new("prefetch", read_in_worker, prefetch.get());
}

bool prefetch_take(const gchar *path, const DocioFormat &wanted, DocioText &doc) {
    g_return_val_if_fail(path != nullptr, false);
    if (!prefetch)
        return false;
    std::unique_ptr<Prefetch> p = std::move(prefetch);
    g_thread_join(p->thread);
    if (!p->ok || p->path != path || p->wanted.charset != wanted.charset ||
        p->wanted.forced != wanted.forced || !file_unchanged(path, p->disk.st))
        return false;
    doc = std::move(p->doc);
    return true;
}
