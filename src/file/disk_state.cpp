// SPDX-License-Identifier: GPL-2.0-or-later
// What the program last knew of a document's file, and whether another program has changed it.
#include "file/disk_state.h"

#include "app/gptr.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

// False when the state cannot be told (a folder on the way that may not be searched).
bool stat_now(const gchar *path, DiskStat *out, bool *regular) {
    struct stat st;
    *out = DiskStat{};
    *regular = false;
    if (stat(path, &st) != 0)
        return errno == ENOENT || errno == ENOTDIR;
    out->exists = true;
    out->dev = st.st_dev;
    out->ino = st.st_ino;
    out->size = st.st_size;
    out->mtime = st.st_mtim;
    out->ctime = st.st_ctim;
    *regular = S_ISREG(st.st_mode);
    return true;
}

bool same_time(const struct timespec &a, const struct timespec &b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool same_stat(const DiskStat &a, const DiskStat &b) {
    if (!a.exists || !b.exists)
        return a.exists == b.exists;
    return a.dev == b.dev && a.ino == b.ino && a.size == b.size && same_time(a.mtime, b.mtime) &&
           same_time(a.ctime, b.ctime);
}

void digest_of(const gchar *data, gsize len, guint8 out[16]) {
    GChecksum *sum = g_checksum_new(G_CHECKSUM_MD5);
    g_checksum_update(sum, reinterpret_cast<const guchar *>(data), gssize(len));
    gsize out_len = 16;
    g_checksum_get_digest(sum, out, &out_len);
    g_checksum_free(sum);
}

bool holds_taken_bytes(const DiskState *state, const gchar *path) {
    gchar *bytes = nullptr;
    gsize len = 0;
    if (!g_file_get_contents(path, &bytes, &len, nullptr))
        return false;
    GCharPtr owner(bytes);
    guint8 digest[16];
    digest_of(bytes, len, digest);
    return memcmp(digest, state->digest, sizeof digest) == 0;
}

} // namespace

void disk_state_take(DiskState *state, const gchar *path, const gchar *data, gsize len) {
    g_return_if_fail(state != nullptr && path != nullptr);
    bool regular = false;
    state->known = stat_now(path, &state->loaded, &regular);
    state->seen = state->loaded;
    digest_of(data ? data : "", data ? len : 0, state->digest);
}

void disk_state_clear(DiskState *state) {
    *state = DiskState{};
}

DiskChange disk_state_check(DiskState *state, const gchar *path, DiskSince since) {
    g_return_val_if_fail(state != nullptr, DISK_SAME);
    DiskStat now;
    bool regular = false;
    if (!state->known || !path || !stat_now(path, &now, &regular))
        return DISK_SAME;
    if (since == DISK_SINCE_SEEN && same_stat(now, state->seen))
        return DISK_SAME;
    if (same_stat(now, state->loaded)) {
        state->seen = now;
        return DISK_SAME;
    }
    state->seen = now;
    if (!now.exists)
        return state->loaded.exists ? DISK_MISSING : DISK_SAME;
    // A FIFO or device in its place is read by no one.
    if (regular && state->loaded.exists && now.size == state->loaded.size &&
        holds_taken_bytes(state, path)) {
        state->loaded = now;
        return DISK_SAME;
    }
    return DISK_CHANGED;
}
