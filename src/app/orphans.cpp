// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/orphans.h"

#include "app/config.h"
#include "app/document.h"
#include "app/input_hold.h"
#include "app/recovery.h"
#include "app/spawn.h"
#include "app/window.h"
#include "base/dialog.h"
#include "base/gptr.h"
#include "base/notice.h"
#include "base/state.h"
#include "file/disk_state.h"
#include "file/draft.h"
#include "file/filename.h"
#include "file/stdin_reader.h"
#include "view/priority.h"

#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr guint STDIN_RECHECK_MS = 50;

struct OrphansState {
    std::string handed_over; // a draft file named by the process that started this one
    bool recovered_here = false;
    bool held = false; // input to the window waits until the offer is over
};

OrphansState orphans;

// A draft checked whole, to be offered.
struct Offered {
    DraftEntry entry;
    DraftMeta meta;
};

void report_and_set_aside(const DraftEntry &entry, const GError *error) {
    GErrorOut aside_error;
    const StateFile aside = draft_set_aside(entry.file, aside_error.out());
    GCharPtr reason(aside_error ? g_strconcat(error->message, "\n", aside_error->message, nullptr)
                                : g_strdup(error->message));
    recovery_report_unusable(pub->mw->window, reason.get(), aside);
}

// The recovered text becomes the document: modified, under the path, set and line ending it
// had, with the cursor where it was; the file itself is left as it is until Save.
void load_recovered(const DraftMeta &meta, std::string text) {
    DocumentInfoPtr fi(document_info_new());
    if (meta.has_path)
        fi->path.assign(meta.path.c_str());
    if (meta.has_charset)
        fi->charset.assign(meta.charset.c_str());
    fi->forced = meta.forced;
    fi->lineend = meta.lineend;
    fi->lineend_kept = meta.kept_lineends ? 1 : 0;
    fi->bom = meta.bom;
    fi->lossy = meta.lossy;
    // The file as the text was read from it, so that Save asks before it replaces what another
    // program wrote since. A draft that does not tell, started on that file, takes the file as
    // just read.
    if (meta.base.known) {
        fi->disk = meta.base;
        // The recovery question has told of a change, which the look at focus-in need not
        // tell again; Save still asks.
        disk_state_check(&fi->disk, meta.path.c_str(), DISK_SINCE_SEEN);
    } else if (fi->path && pub->fi->path && filename_same_file(meta.path.c_str(), pub->fi->path))
        fi->disk = pub->fi->disk;
    DocumentText recovered;
    recovered.doc.text = std::move(text);
    recovered.cursor = meta.cursor;
    document_make_current(std::move(fi), DocumentFill::RECOVERED, std::move(recovered));
}

void recover_here(const DraftEntry &entry) {
    DraftMeta meta;
    std::string text;
    GErrorOut error;
    if (!draft_read(entry.file, &meta, &text, error.out())) {
        report_and_set_aside(entry, error.get());
        return;
    }
    load_recovered(meta, std::move(text));
    orphans.recovered_here = true;
    // The draft is this process's own from now on, so no moment passes without one.
    if (!draft_adopt(entry, statedir_own_stamp(), error.out()))
        g_warning("%s", error->message);
}

void recover_in_new_process(const DraftEntry &entry) {
    save_config_file();
    spawn_vellit_with_env(ORPHANS_HANDOVER_VARIABLE, entry.file.path().c_str());
}

// Whether another program has written the draft's file since its text was read from it.
bool file_changed_since(const DraftMeta &meta) {
    if (!meta.has_path || !meta.base.known)
        return false;
    DiskState base = meta.base;
    return disk_state_check(&base, meta.path.c_str(), DISK_SINCE_LOADED) == DISK_CHANGED;
}

void take(const std::vector<Offered> &offered) {
    for (const Offered &o : offered) {
        if (orphans.recovered_here)
            recover_in_new_process(o.entry);
        else
            recover_here(o.entry);
    }
}

void offer(const std::vector<Offered> &offered) {
    gint answer;
    if (offered.size() == 1) {
        const DraftMeta &meta = offered[0].meta;
        GCharPtr name(get_file_basename(meta.has_path ? meta.path.c_str() : nullptr, FALSE));
        answer = recovery_ask(pub->mw->window, name.get(), meta.time, file_changed_since(meta));
    } else {
        std::vector<RecoveryItem> items;
        for (const Offered &o : offered)
            items.push_back(
                {o.meta.has_path, o.meta.path, o.meta.time, file_changed_since(o.meta)});
        answer = recovery_ask_many(pub->mw->window, items);
    }
    if (answer == GTK_RESPONSE_YES)
        take(offered);
    else if (answer == GTK_RESPONSE_NO)
        for (const Offered &o : offered)
            statedir_remove(o.entry.file);
    // Cancel: kept for a later start.
}

bool document_is_blank() {
    return !pub->fi->path && !gtk_text_buffer_get_modified(pub->mw->buffer) &&
           gtk_text_buffer_get_char_count(pub->mw->buffer) == 0;
}

// The drafts for this start, each checked whole first: a damaged one is told and set aside,
// never offered. Whose file a draft with a broken record was cannot be told, so only a start
// without a file reports it.
std::vector<Offered> drafts_to_offer(const StateFolder &folder, bool blank) {
    std::vector<Offered> offered;
    for (const DraftEntry &entry : draft_list_orphans(folder)) {
        DraftMeta meta;
        GErrorOut error;
        const bool whole = draft_check(entry.file, &meta, error.out());
        const bool record = whole || draft_read_meta(entry.file, &meta, nullptr);
        const bool ours = blank || (record && meta.has_path &&
                                    filename_same_file(meta.path.c_str(), pub->fi->path));
        if (!ours)
            continue;
        if (whole)
            offered.push_back({entry, meta});
        else
            report_and_set_aside(entry, error.get());
    }
    return offered;
}

void offer_orphans() {
    const bool blank = document_is_blank();
    if (!blank && !pub->fi->path)
        return; // piped text
    GErrorOut error;
    const StateFolder folder = statedir_folder("drafts", error.out());
    if (folder.empty()) {
        // A folder there but refused may hold drafts: the user is told why none are offered.
        if (g_error_matches(error.get(), G_FILE_ERROR, G_FILE_ERROR_PERM))
            notice_show(pub->mw->window, "state-folder", GTK_MESSAGE_WARNING, "%s", error->message);
        return;
    }
    const std::vector<Offered> offered = drafts_to_offer(folder, blank);
    if (!offered.empty())
        offer(offered);
}

// Whether path names the folder held open as fd.
bool is_folder(const char *path, int fd) {
    struct stat named, held;
    return stat(path, &named) == 0 && fstat(fd, &held) == 0 && named.st_dev == held.st_dev &&
           named.st_ino == held.st_ino;
}

// A handed-over draft is taken only from the drafts folder, and only when its process ended.
void take_handed_over() {
    const StateFolder folder = statedir_folder("drafts", nullptr);
    GCharPtr dir(g_path_get_dirname(orphans.handed_over.c_str()));
    GCharPtr base(g_path_get_basename(orphans.handed_over.c_str()));
    if (folder.empty() || !is_folder(dir.get(), folder.fd))
        return;
    for (const DraftEntry &entry : draft_list_orphans(folder))
        if (entry.file.name == base.get())
            recover_here(entry);
}

// Input to the window waits for the offer, and is handled after it in the order it came: a
// recovered text would otherwise take the place of what was typed.
void hold_document(bool hold) {
    if (hold == orphans.held)
        return;
    orphans.held = hold;
    if (hold)
        input_hold_start(pub->mw->window);
    else
        input_hold_release();
}

gboolean cb_offer(gpointer) {
    if (!orphans.handed_over.empty()) {
        take_handed_over();
        orphans.handed_over.clear();
    } else if (stdin_reader_running()) {
        // Piped text decides first: only a start that received none offers every draft.
        g_timeout_add(STDIN_RECHECK_MS, cb_offer, nullptr);
        return G_SOURCE_REMOVE;
    } else {
        offer_orphans();
    }
    hold_document(false);
    return G_SOURCE_REMOVE;
}

} // namespace

void orphans_offer_later() {
    orphans.recovered_here = false;
    if (const gchar *handed = g_getenv(ORPHANS_HANDOVER_VARIABLE)) {
        orphans.handed_over = handed;
        // Processes that this one starts must not take it too.
        g_unsetenv(ORPHANS_HANDOVER_VARIABLE);
    }
    // Piped text is not held up: typing stops its reading, and then no draft is offered.
    hold_document(!stdin_reader_running());
    // Ahead of the layout of a long text, behind the window's first drawing.
    window_when_shown(PRIORITY_AHEAD_OF_LAYOUT, [] { cb_offer(nullptr); });
}
