// SPDX-License-Identifier: GPL-2.0-or-later
// What the program last knew of a document's file, and whether another program has changed it.
#include "file/disk_state.h"

#include "base/gptr.h"
#include "base/worker.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

void stat_of(const struct stat &st, DiskStat *out) {
    *out = DiskStat{true, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

// False when the state cannot be told (a folder on the way that may not be searched).
bool stat_now(const gchar *path, DiskStat *out, bool *regular) {
    struct stat st;
    *out = DiskStat{};
    *regular = false;
    if (stat(path, &st) != 0)
        return errno == ENOENT || errno == ENOTDIR;
    stat_of(st, out);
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

// The digest of the file at path, read in pieces; false when it cannot be read, or when
// expected is given and the file is not (or no longer) the one it describes.
bool digest_file(const gchar *path, const DiskStat *expected, guint8 out[16]) {
    // Not blocking: a FIFO put in the file's place must not hang the reader.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    GChecksum *sum = g_checksum_new(G_CHECKSUM_MD5);
    // Small enough to leave no mark on the peak memory of a large file's open.
    std::vector<guchar> piece(gsize(64) << 10);
    struct stat st;
    DiskStat now;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    stat_of(st, &now);
    ok = ok && (!expected || same_stat(now, *expected));
    for (ssize_t n = 1; ok && n != 0;) {
        // A job of a document given up stops: its digest would be thrown away.
        if (worker_cancelled()) {
            ok = false;
            break;
        }
        n = read(fd, piece.data(), piece.size());
        if (n < 0 && errno == EINTR)
            continue;
        ok = n >= 0;
        if (n > 0)
            g_checksum_update(sum, piece.data(), n);
    }
    ok = ok && fstat(fd, &st) == 0;
    stat_of(st, &now);
    ok = ok && (!expected || same_stat(now, *expected));
    close(fd);
    gsize len = 16;
    g_checksum_get_digest(sum, out, &len);
    g_checksum_free(sum);
    return ok;
}

struct DigestJob {
    std::string path;
    DiskStat expected;
    GMutex lock;
    GCond done_cond;
    bool done = false;
    bool valid = false;
    guint8 digest[16] = {};
    guint worker = 0;
    DigestJob(const gchar *p, const DiskStat &e) : path(p), expected(e) {
        g_mutex_init(&lock);
        g_cond_init(&done_cond);
    }
    ~DigestJob() {
        g_mutex_clear(&lock);
        g_cond_clear(&done_cond);
    }
};

// Jobs by number, the newest few kept for the states that name them (copies of a record
// share one); a state whose job is gone counts as holding other bytes.
constexpr gsize KEPT_JOBS = 16;
struct DigestJobs {
    std::map<guint, std::shared_ptr<DigestJob>> by_number;
    guint last = 0;
};
DigestJobs jobs;

void digest_in_worker(DigestJob &job) {
    guint8 digest[16];
    const bool valid = digest_file(job.path.c_str(), &job.expected, digest);
    g_mutex_lock(&job.lock);
    memcpy(job.digest, digest, sizeof digest);
    job.valid = valid;
    job.done = true;
    g_cond_broadcast(&job.done_cond);
    g_mutex_unlock(&job.lock);
}

// The digest taken, waiting for its worker if need be; null when there is none to compare.
const guint8 *taken_digest(DiskState *state) {
    if (state->digest_job == 0)
        return state->digest;
    auto found = jobs.by_number.find(state->digest_job);
    if (found == jobs.by_number.end())
        return nullptr;
    DigestJob &job = *found->second;
    g_mutex_lock(&job.lock);
    while (!job.done)
        g_cond_wait(&job.done_cond, &job.lock);
    const bool valid = job.valid;
    memcpy(state->digest, job.digest, sizeof state->digest);
    g_mutex_unlock(&job.lock);
    if (!valid)
        return nullptr;
    state->digest_job = 0;
    return state->digest;
}

bool holds_taken_bytes(DiskState *state, const gchar *path) {
    const guint8 *taken = taken_digest(state);
    guint8 digest[16];
    return taken && digest_file(path, nullptr, digest) && memcmp(digest, taken, 16) == 0;
}

} // namespace

bool disk_state_same_file(const struct stat &a, const struct stat &b) {
    DiskStat first, second;
    stat_of(a, &first);
    stat_of(b, &second);
    return same_stat(first, second);
}

void disk_state_take(DiskState *state, const gchar *path, const gchar *data, gsize len) {
    g_return_if_fail(state != nullptr && path != nullptr);
    bool regular = false;
    state->known = stat_now(path, &state->loaded, &regular);
    state->seen = state->loaded;
    digest_of(data ? data : "", data ? len : 0, state->digest);
    state->digest_job = 0;
}

void disk_state_take_read(DiskState *state, const gchar *path) {
    g_return_if_fail(state != nullptr && path != nullptr);
    bool regular = false;
    state->known = stat_now(path, &state->loaded, &regular);
    state->seen = state->loaded;
    memset(state->digest, 0, sizeof state->digest);
    auto job = std::make_shared<DigestJob>(path, state->loaded);
    state->digest_job = ++jobs.last;
    jobs.by_number[state->digest_job] = job;
    while (jobs.by_number.size() > KEPT_JOBS)
        jobs.by_number.erase(jobs.by_number.begin());
    job->worker = worker_run("digest", WORKER_FOR_PROGRAM, [job] { digest_in_worker(*job); });
    // Not run (the program is ending): the state counts as holding other bytes.
    if (!job->worker)
        jobs.by_number.erase(state->digest_job);
}

void disk_state_keep_only(const DiskState *kept) {
    for (auto it = jobs.by_number.begin(); it != jobs.by_number.end();) {
        if (kept && kept->digest_job == it->first) {
            ++it;
            continue;
        }
        worker_cancel(it->second->worker);
        it = jobs.by_number.erase(it);
    }
}

void disk_state_take_written(DiskState *state, const gchar *path) {
    disk_state_take_read(state, path);
}

void disk_state_settle(DiskState *state) {
    g_return_if_fail(state != nullptr);
    taken_digest(state);
}

void disk_state_clear(DiskState *state) {
    *state = DiskState{};
}

bool disk_state_as_loaded(const DiskState *state) {
    g_return_val_if_fail(state != nullptr, true);
    return !state->known || same_stat(state->seen, state->loaded);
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
