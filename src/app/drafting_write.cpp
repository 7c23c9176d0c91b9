// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/drafting_write.h"

#include "base/worker.h"
#include "file/draft_spool.h"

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

namespace {

// The text as it comes, then the draft's temporary file; empty when there is none to put in
// place (error set on a failure).
StateFile write_temp(DraftingJob &job, GError **error) {
    DraftSpool spool;
    bool ok = spool.open(job.folder, job.owner, error);
    BytePiece piece;
    while (ok && job.text.next(piece))
        ok = spool.add(piece, error);
    if (!ok) {
        job.text.close(); // the main thread stops giving the text
        return StateFile();
    }
    if (job.text.failed() || worker_cancelled())
        return StateFile(); // abandoned: nothing to write
    return spool.write_draft(job.meta, std::move(job.edits), error);
}

} // namespace

bool drafting_write_job(DraftingJob &job, GError **error) {
    bool ok = false;
    try {
        const StateFile temp = write_temp(job, error);
        if (!temp.empty()) {
            CommitLocker locked(commit_lock);
            if (job.generation == commit_generation) {
                ok = job.complete = draft_commit(temp, error);
            } else {
                statedir_remove(temp); // given up meanwhile
                ok = true;
            }
        } else {
            ok = !error || !*error;
        }
    } catch (const std::bad_alloc &) {
        g_clear_error(error);
        g_set_error_literal(error, G_FILE_ERROR, G_FILE_ERROR_NOMEM, g_strerror(ENOMEM));
        job.text.close();
    }
    std::vector<PieceEdit>().swap(job.edits);
    return ok;
}

void drafting_write_give_up(const std::function<void()> &fn) {
    CommitLocker locked(commit_lock);
    commit_generation++;
    if (fn)
        fn();
}
