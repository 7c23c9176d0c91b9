// SPDX-License-Identifier: GPL-2.0-or-later
// The draft is taken in stages, so that a large document never stalls the editor nor is held
// twice: a timer after the first change not yet drafted, then a copy of the text in short steps
// between events (view/textcopy), each slice handed to a worker thread that writes it away as
// it comes and, once the copy is over, writes the draft with the edits made meanwhile.
#include "app/drafting.h"

#include "app/drafting_write.h"
#include "base/gptr.h"
#include "base/i18n.h"
#include "base/notice.h"
#include "base/state.h"
#include "base/worker.h"
#include "file/draft.h"
#include "view/priority.h"
#include "view/textcopy.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr guint DRAFT_DELAY_MS = 1500;
constexpr gint64 COPY_STEP_US = 8000;
// Edits of the part already handed on that a copy holds at most; past this (a large paste into
// it), the copy starts again rather than hold them.
constexpr gsize COPY_EDIT_BYTES = 4 << 20;

using Job = DraftingJob;

struct DraftingState {
    GtkTextBuffer *buffer = nullptr;
    bool attached = false;
    bool held = false;
    StateFolder folder; // held for the process, so that the worker may use it too
    bool folder_tried = false;
    bool failure_reported = false;
    guint timer = 0;
    guint copy_idle = 0;
    guint64 changes = 0;       // every change of the buffer, counted
    guint64 taken = 0;         // changes held by the newest draft taken (written or on its way)
    guint64 committed = 0;     // changes held by the draft on disk
    bool writing = false;      // a worker writes a draft, from the start of its copy on
    bool due = false;          // a draft is to be taken once the one being written is done
    std::shared_ptr<Job> copy; // the job whose text is being copied
    gint64 step_us = COPY_STEP_US;
};

DraftingState drafting;

bool document_modified() {
    return drafting.buffer && gtk_text_buffer_get_modified(drafting.buffer);
}

// A notice in the window, which takes no keys from someone typing.
gboolean cb_show_failure(gpointer reason) {
    notice_show(pub->mw ? pub->mw->window : nullptr, "drafts", GTK_MESSAGE_WARNING,
                _("The unsaved text cannot be kept in a draft: %s"),
                static_cast<const gchar *>(reason));
    return G_SOURCE_REMOVE;
}

// Once per process, and from the main loop: a failure is met inside the buffer's handlers.
void report_failure(const gchar *reason) {
    if (drafting.failure_reported)
        return;
    drafting.failure_reported = true;
    // GLib's copy, which never throws: this may run where memory ran out.
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, cb_show_failure, g_strdup(reason), g_free);
}

const StateFolder &folder() {
    if (!drafting.folder_tried) {
        drafting.folder_tried = true;
        GErrorOut error;
        drafting.folder = statedir_folder("drafts", error.out());
        if (error)
            report_failure(error->message);
    }
    return drafting.folder;
}

DraftMeta current_meta() {
    DraftMeta meta;
    const DocumentInfo *fi = pub->fi;
    meta.has_path = fi->path != nullptr;
    meta.path = fi->path ? fi->path : "";
    meta.has_charset = fi->charset != nullptr;
    meta.charset = fi->charset ? fi->charset : "";
    meta.forced = fi->forced;
    meta.lineend = fi->lineend;
    meta.kept_lineends = fi->lineend_kept != 0;
    meta.base = fi->disk;
    meta.bom = fi->bom;
    meta.lossy = fi->lossy;
    GtkTextIter cursor;
    gtk_text_buffer_get_iter_at_mark(drafting.buffer, &cursor,
                                     gtk_text_buffer_get_insert(drafting.buffer));
    meta.cursor = gtk_text_iter_get_offset(&cursor);
    meta.time = g_get_real_time() / G_USEC_PER_SEC;
    return meta;
}

void start_copy();

void abandon_copy();

void written(const Job &job) {
    drafting.writing = false;
    if (drafting.copy.get() == &job)
        abandon_copy(); // the worker failed before the copy was over
    if (job.complete)
        drafting.committed = std::max(drafting.committed, job.changes);
    else if (!job.ok)
        report_failure(job.error ? job.error->message : g_strerror(EIO));
    if (drafting.due) {
        drafting.due = false;
        start_copy();
    }
}

// Gives up the copy under way, whose worker then writes nothing.
void abandon_copy() {
    if (drafting.copy_idle)
        g_source_remove(drafting.copy_idle);
    drafting.copy_idle = 0;
    textcopy_abort();
    if (drafting.copy)
        drafting.copy->text.abandon();
    drafting.copy.reset();
}

gboolean cb_copy_step(gpointer) {
    Job &job = *drafting.copy;
    try {
        const TextcopySink sink{
            [&job](gint64 until) { return job.text.wait_room(0, until); },
            [&job](GCharPtr slice) { job.text.push(0, BytePiece(std::move(slice))); }};
        const bool complete = textcopy_step(drafting.step_us, sink);
        if (textcopy_edit_bytes() > COPY_EDIT_BYTES) {
            drafting.copy_idle = 0; // removed by the return
            abandon_copy();
            drafting.due = true; // once the worker has let this one go
            return FALSE;
        }
        if (!complete)
            return TRUE;
        job.meta = current_meta();
        job.edits = textcopy_finish();
        job.changes = drafting.taken = drafting.changes;
        job.generation = drafting_write_generation();
        job.text.end_pass(0);
        drafting.copy_idle = 0;
        drafting.copy.reset();
    } catch (const std::bad_alloc &) {
        drafting.copy_idle = 0; // removed by the return
        abandon_copy();
        report_failure(g_strerror(ENOMEM));
    }
    return FALSE;
}

// The copy starts now and a worker writes the text as it comes.
void start_copy() {
    if (drafting.held || !document_modified() || drafting.changes == drafting.taken)
        return;
    if (drafting.writing) {
        drafting.due = true;
        return;
    }
    auto job = std::make_shared<Job>();
    job->folder = drafting.folder;
    job->owner = statedir_own_stamp();
    GThread *main_thread = g_thread_self();
    auto work = [job, main_thread] {
        if (g_thread_self() == main_thread) {
            // No thread to be had: the text cannot be written while it is given.
            g_set_error_literal(job->error.out(), G_FILE_ERROR, G_FILE_ERROR_AGAIN,
                                g_strerror(EAGAIN));
            job->text.close();
            return;
        }
        job->ok = drafting_write_job(*job, job->error.out());
    };
    // The program's: a draft is written whatever document is current once it ends.
    if (!worker_run("draft", WORKER_FOR_PROGRAM, work, [job] { written(*job); }))
        return;
    drafting.writing = true;
    drafting.copy = job;
    textcopy_start(drafting.buffer);
    // Not held up by the view's layout of a long text just loaded or pasted.
    drafting.copy_idle = g_idle_add_full(PRIORITY_AHEAD_OF_LAYOUT, cb_copy_step, nullptr, nullptr);
}

gboolean cb_draft_timer(gpointer) {
    drafting.timer = 0;
    start_copy();
    return FALSE;
}

void arm_timer() {
    if (drafting.held || drafting.timer || drafting.copy_idle || drafting.due ||
        drafting.changes == drafting.taken)
        return;
    if (folder().empty())
        return;
    drafting.timer = g_timeout_add(DRAFT_DELAY_MS, cb_draft_timer, nullptr);
}

// Connected after the buffer's own handler, which sets the modified flag.
void drafting_cb_changed(GtkTextBuffer *, gpointer) {
    drafting.changes++;
    if (document_modified())
        arm_timer();
}

void drafting_cb_modified_changed(GtkTextBuffer *buffer, gpointer) {
    if (!gtk_text_buffer_get_modified(buffer))
        drafting_discard();
    else
        arm_timer();
}

// The buffer's text slice by slice, each slice written before the next is taken, so that the
// text is never held twice: the process is about to end and may be short of memory.
void buffer_slices(const std::function<bool(const gchar *, gsize)> &take) {
    textcopy_slices(drafting.buffer, true,
                    [&](GCharPtr slice) { return take(slice.get(), strlen(slice.get())); });
}

void stop_taking() {
    if (drafting.timer)
        g_source_remove(drafting.timer);
    drafting.timer = 0;
    drafting.due = false;
    abandon_copy();
}

} // namespace

void drafting_init(GtkTextBuffer *buffer) {
    g_return_if_fail(GTK_IS_TEXT_BUFFER(buffer));
    drafting.buffer = buffer;
    drafting_set_attached(TRUE);
}

void drafting_set_attached(gboolean attached) {
    g_return_if_fail(drafting.buffer != nullptr);
    if (bool(attached) == drafting.attached)
        return;
    drafting.attached = attached;
    if (attached) {
        g_signal_connect_after(drafting.buffer, "changed", G_CALLBACK(drafting_cb_changed),
                               nullptr);
        g_signal_connect(drafting.buffer, "modified-changed",
                         G_CALLBACK(drafting_cb_modified_changed), nullptr);
        return;
    }
    stop_taking();
    g_signal_handlers_disconnect_by_func(drafting.buffer, (gpointer)drafting_cb_changed, nullptr);
    g_signal_handlers_disconnect_by_func(drafting.buffer, (gpointer)drafting_cb_modified_changed,
                                         nullptr);
}

void drafting_discard() {
    stop_taking();
    drafting.taken = drafting.committed = drafting.changes;
    drafting_write_give_up([] {
        if (!drafting.folder.empty())
            draft_remove(drafting.folder, statedir_own_stamp());
    });
}

bool drafting_bring_up_to_date(GError **error) {
    if (!document_modified() || drafting.folder.empty())
        return true;
    const bool current = drafting.committed == drafting.changes && !drafting.writing &&
                         !drafting.due && !drafting.copy_idle;
    if (current)
        return true;
    stop_taking();
    // A write still under way in the worker must not land after this one.
    bool ok = false;
    drafting_write_give_up([&] {
        ok = draft_write(drafting.folder, statedir_own_stamp(), current_meta(), buffer_slices, true,
                         error);
    });
    if (ok)
        drafting.committed = drafting.taken = drafting.changes;
    return ok;
}

void drafting_hold(bool held) {
    drafting.held = held;
    if (held)
        stop_taking();
    else if (document_modified())
        arm_timer();
}

bool drafting_busy() {
    return drafting.timer || drafting.copy_idle || drafting.writing || drafting.due;
}

void drafting_set_step(gint64 budget_us) {
    drafting.step_us = budget_us;
}
