// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/drafting_write.h"

#include <cerrno>
#include <mutex>
#include <new>

namespace {

// Guards the step from a written temporary file to the draft, so that a draft given up in the
// main thread is never put back by a write that was under way. Taken only through
// CommitLocker, so that a failure inside leaves it free.
std::mutex commit_lock;
guint64 commit_generation = 1;
using CommitLocker = std::lock_guard<std::mutex>;

} // namespace

guint64 drafting_write_generation() {
    CommitLocker locked(commit_lock);
    return commit_generation;
}

bool drafting_write_job(DraftingJob &job, GError **error) {
    bool ok = false;
    try {
        const StateFile temp =
            draft_write_temp(job.folder, job.owner, job.meta, job.pieces, false, error);
        if (!temp.empty()) {
            CommitLocker locked(commit_lock);
            if (job.generation == commit_generation) {
                ok = draft_commit(temp, error);
            } else {
                statedir_remove(temp); // given up meanwhile
                ok = true;
            }
        }
    } catch (const std::bad_alloc &) {
        g_clear_error(error);
        g_set_error_literal(error, G_FILE_ERROR, G_FILE_ERROR_NOMEM, g_strerror(ENOMEM));
    }
    std::vector<std::string>().swap(job.pieces);
    return ok;
}

void drafting_write_give_up(const std::function<void()> &fn) {
    CommitLocker locked(commit_lock);
    commit_generation++;
    if (fn)
        fn();
}
