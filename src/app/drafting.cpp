// SPDX-License-Identifier: GPL-2.0-or-later
// The draft is taken in three stages, so that a large document never stalls the editor: a
// timer after the first change not yet drafted, a copy of the text in short steps between
// events (view/textcopy), and the writing of the bytes in a worker thread.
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

#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr guint DRAFT_DELAY_MS = 1500;
constexpr gint64 COPY_STEP_US = 8000;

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
    guint64 changes = 0;   // every change of the buffer, counted
    guint64 taken = 0;     // changes held by the newest draft taken (written or on its way)
    guint64 committed = 0; // changes held by the draft on disk
    bool writing = false;
    std::unique_ptr<Job> pending; // taken while another one was being written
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

void start_write(std::unique_ptr<Job> job);

void written(const Job &job, bool ok, const GError *error) {
    drafting.writing = false;
    if (ok)
        drafting.committed = job.changes;
    else
        report_failure(error->message);
    if (drafting.pending)
        start_write(std::move(drafting.pending));
}

struct Write {
    std::unique_ptr<Job> job;
    bool ok = false;
    GErrorOut error;
};

void start_write(std::unique_ptr<Job> job) {
    if (drafting.writing) {
        drafting.pending = std::move(job);
        return;
    }
    drafting.writing = true;
    auto write = std::make_shared<Write>();
    write->job = std::move(job);
    // The program's: a draft is written whatever document is current once it ends.
    worker_run(
        "draft", WORKER_FOR_PROGRAM,
        [write] { write->ok = drafting_write_job(*write->job, write->error.out()); },
        [write] { written(*write->job, write->ok, write->error.get()); });
}

gboolean cb_copy_step(gpointer) {
    try {
        if (!textcopy_step(COPY_STEP_US))
            return TRUE;
        drafting.copy_idle = 0;
        auto job = std::make_unique<Job>();
        job->folder = drafting.folder;
        job->owner = statedir_own_stamp();
        job->meta = current_meta();
        job->pieces = textcopy_take();
        job->changes = drafting.taken = drafting.changes;
        job->generation = drafting_write_generation();
        start_write(std::move(job));
    } catch (const std::bad_alloc &) {
        textcopy_abort();
        drafting.copy_idle = 0;
        report_failure(g_strerror(ENOMEM));
    }
    return FALSE;
}

gboolean cb_draft_timer(gpointer) {
    drafting.timer = 0;
    if (!document_modified() || drafting.changes == drafting.taken)
        return FALSE;
    textcopy_start(drafting.buffer);
    // Not held up by the view's layout of a long text just loaded or pasted.
    drafting.copy_idle = g_idle_add_full(PRIORITY_AHEAD_OF_LAYOUT, cb_copy_step, nullptr, nullptr);
    return FALSE;
}

void arm_timer() {
    if (drafting.held || drafting.timer || drafting.copy_idle || drafting.changes == drafting.taken)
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
    if (drafting.copy_idle)
        g_source_remove(drafting.copy_idle);
    drafting.timer = drafting.copy_idle = 0;
    textcopy_abort();
    drafting.pending.reset();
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
                         !drafting.pending && !drafting.copy_idle;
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
    return drafting.timer || drafting.copy_idle || drafting.writing || drafting.pending;
}
