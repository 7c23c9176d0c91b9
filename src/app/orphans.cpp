// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/orphans.h"

#include "app/config.h"
#include "app/dialog.h"
#include "app/gptr.h"
#include "app/recovery.h"
#include "app/spawn.h"
#include "app/state.h"
#include "file/draft.h"
#include "file/filename.h"
#include "file/stdin_reader.h"
#include "view/cursor.h"
#include "view/undo.h"
#include "view/view.h"

#include <glib/gstdio.h>
#include <string>
#include <sys/stat.h>

namespace {

constexpr guint STDIN_RECHECK_MS = 50;

struct OrphansState {
    std::string handed_over; // a draft file named by the process that started this one
    bool recovered_here = false;
};

OrphansState orphans;

bool same_file(const std::string &a, const char *b) {
    GCharPtr ca(g_canonicalize_filename(a.c_str(), nullptr));
    GCharPtr cb(g_canonicalize_filename(b, nullptr));
    if (g_strcmp0(ca.get(), cb.get()) == 0)
        return true;
    GStatBuf sa, sb;
    return g_stat(ca.get(), &sa) == 0 && g_stat(cb.get(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

void report_and_set_aside(const DraftEntry &entry, const GError *error) {
    GErrorOut aside_error;
    const std::string aside = draft_set_aside(entry.file, aside_error.out());
    GCharPtr reason(aside_error ? g_strconcat(error->message, "\n", aside_error->message, nullptr)
                                : g_strdup(error->message));
    recovery_report_unusable(pub->mw->window, reason.get(), aside);
}

// The recovered text becomes the document: modified, under the path, set and line ending it
// had, with the cursor where it was; the file itself is left as it is until Save.
void load_recovered(const DraftMeta &meta, const std::string &text) {
    DocumentInfoPtr fi(document_info_new());
    fi->path = meta.has_path ? g_strdup(meta.path.c_str()) : nullptr;
    fi->charset = meta.has_charset ? g_strdup(meta.charset.c_str()) : nullptr;
    fi->forced = meta.forced;
    fi->lineend = meta.lineend;
    fi->bom = meta.bom;
    fi->lossy = meta.lossy;
    // Started on that file, it has just been read: changes by other programs are told from
    // then on.
    if (fi->path && pub->fi->path && same_file(fi->path, pub->fi->path))
        fi->disk = pub->fi->disk;
    document_info_make_current(std::move(fi));

    GtkWidget *view = pub->mw->view;
    GtkTextBuffer *buffer = pub->mw->buffer;
    force_block_cb_modified_changed(view);
    gtk_text_buffer_set_text(buffer, text.data(), gint(text.size()));
    undo_clear_all(buffer);
    undo_forget_saved_step();
    gtk_text_buffer_set_modified(buffer, TRUE);
    force_unblock_cb_modified_changed(view);
    GtkTextIter cursor;
    gtk_text_buffer_get_iter_at_offset(buffer, &cursor, gint(CLAMP(meta.cursor, 0, G_MAXINT)));
    gtk_text_buffer_place_cursor(buffer, &cursor);
    force_call_cb_modified_changed(view);
    scroll_to_cursor(buffer, 0.25);
}

void recover_here(const DraftEntry &entry, const std::string &folder) {
    DraftMeta meta;
    std::string text;
    GErrorOut error;
    if (!draft_read(entry.file, &meta, &text, error.out())) {
        report_and_set_aside(entry, error.get());
        return;
    }
    load_recovered(meta, text);
    orphans.recovered_here = true;
    // The draft is this process's own from now on, so no moment passes without one.
    if (!draft_adopt(entry, folder, statedir_own_stamp(), error.out()))
        g_warning("%s", error->message);
}

void recover_in_new_process(const DraftEntry &entry) {
    save_config_file();
    spawn_vellit_with_env(ORPHANS_HANDOVER_VARIABLE, entry.file.c_str());
}

void offer(const DraftEntry &entry, const DraftMeta &meta, const std::string &folder) {
    GCharPtr name(get_file_basename(meta.has_path ? meta.path.c_str() : nullptr, FALSE));
    switch (recovery_ask(pub->mw->window, name.get(), meta.time)) {
    case GTK_RESPONSE_YES:
        if (orphans.recovered_here)
            recover_in_new_process(entry);
        else
            recover_here(entry, folder);
        break;
    case GTK_RESPONSE_NO:
        g_unlink(entry.file.c_str());
        break;
    default:
        break; // kept for a later start
    }
}

bool document_is_blank() {
    return !pub->fi->path && !gtk_text_buffer_get_modified(pub->mw->buffer) &&
           gtk_text_buffer_get_char_count(pub->mw->buffer) == 0;
}

void offer_orphans() {
    const bool blank = document_is_blank();
    if (!blank && !pub->fi->path)
        return; // piped text
    GErrorOut error;
    const std::string folder = statedir_folder("drafts", error.out());
    if (folder.empty())
        return;
    for (const DraftEntry &entry : draft_list_orphans(folder)) {
        DraftMeta meta;
        GErrorOut read_error;
        if (!draft_read_meta(entry.file, &meta, read_error.out())) {
            // Whose file it was cannot be told, so only a start without a file reports it.
            if (blank)
                report_and_set_aside(entry, read_error.get());
            continue;
        }
        if (blank || (meta.has_path && same_file(meta.path, pub->fi->path)))
            offer(entry, meta, folder);
    }
}

// A handed-over draft is taken only from the drafts folder, and only when its process ended.
void take_handed_over() {
    GErrorOut error;
    const std::string folder = statedir_folder("drafts", error.out());
    GCharPtr dir(g_path_get_dirname(orphans.handed_over.c_str()));
    GCharPtr base(g_path_get_basename(orphans.handed_over.c_str()));
    for (const DraftEntry &entry : draft_list_orphans(folder))
        if (!folder.empty() && same_file(folder, dir.get()) &&
            entry.file == folder + G_DIR_SEPARATOR_S + base.get())
            recover_here(entry, folder);
}

gboolean cb_offer(gpointer) {
    if (!orphans.handed_over.empty()) {
        take_handed_over();
        return G_SOURCE_REMOVE;
    }
    // Piped text decides first: only a start that received none offers every draft.
    if (stdin_reader_running()) {
        g_timeout_add(STDIN_RECHECK_MS, cb_offer, nullptr);
        return G_SOURCE_REMOVE;
    }
    offer_orphans();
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
    g_idle_add(cb_offer, nullptr);
}
