// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/commands.h"

#include "app/config.h"
#include "app/disk_watch.h"
#include "app/document.h"
#include "app/drafting.h"
#include "app/piped_input.h"
#include "app/spawn.h"
#include "base/dialog.h"
#include "base/gptr.h"
#include "base/i18n.h"
#include "base/state.h"
#include "base/version.h"
#include "file/charset_memory.h"
#include "file/filename.h"
#include "file/save.h"
#include "file/selector.h"
#include "print/print.h"
#include "view/undo.h"
#include "view/view.h"

#include <cstring>
#include <utility>

namespace {

struct CommandState {
    gboolean keep_above = FALSE;
};
CommandState commands;

const gchar *const about_authors[] = {"The Vellit developers", nullptr};
const gchar *const about_artists[] = {"The Vellit developers (icon)", nullptr};
// The licence's own wording, which only its English text states with legal force.
constexpr char about_license[] =
    "This program is free software; you can redistribute it and/or modify it under the terms "
    "of the GNU General Public License as published by the Free Software Foundation; either "
    "version 2 of the License, or (at your option) any later version.\n\n"
    "This program is distributed in the hope that it will be useful, but WITHOUT ANY "
    "WARRANTY; without even the implied warranty of MERCHANTABILITY or FITNESS FOR A "
    "PARTICULAR PURPOSE. See the GNU General Public License for more details.\n\n"
    "You should have received a copy of the GNU General Public License along with this "
    "program; if not, see <https://www.gnu.org/licenses/>.";

// Writes the buffer under fi's name. The buffer's change to not modified leaves the title
// alone: the caller sets it once, with the record that is current then.
bool save_titled_once(DocumentInfo *fi) {
    ModifiedChangedBlock block(pub->mw->view);
    if (file_save_real(pub->mw->view, fi) != 0)
        return false;
    charset_memory_note_saved(fi);
    return true;
}

// Whether the document may be read again from its file: there is one, and the changes in
// the window may go (asked).
bool may_reload() {
    const gchar *path = pub->fi->path;
    // The file may have gone since the item was made sensitive: then the title and the item
    // tell so.
    if (!path || !g_file_test(path, G_FILE_TEST_EXISTS)) {
        force_call_cb_modified_changed(pub->mw->view);
        return false;
    }
    return check_reload_modification() == 0;
}

// Null when the catalogue has no translation, so that the About box leaves the credits out.
const gchar *translator_credits() {
    // TRANSLATORS: Not shown as it stands: put your names here, one per line (e.g. "Jane
    // Doe <jane@example.org>"), for the About box's credits. Left untranslated, the About box
    // shows no translator credits.
    const gchar *credits = _("translator-credits");
    return strcmp(credits, "translator-credits") == 0 ? nullptr : credits;
}

} // namespace

gint check_text_modification() {
    if (!gtk_text_buffer_get_modified(pub->mw->buffer))
        return 0;
    GCharPtr name(get_file_basename(pub->fi->path, FALSE));
    // TRANSLATORS: Asked before the document is discarded; %s is the file's name, or the
    // translation of "Untitled". The buttons are No, Cancel and Yes.
    switch (run_dialog_message_question(pub->mw->window, _("Save changes to '%s'?"), name.get())) {
    case GTK_RESPONSE_NO:
        return 0;
    case GTK_RESPONSE_YES:
        return on_file_save() == 0 ? 0 : -1;
    default:
        return -1;
    }
}

void on_file_new() {
    save_config_file();
    GCharPtr codeset;
    if (pub->fi->forced && pub->fi->charset)
        codeset.reset(g_strconcat("--codeset=", pub->fi->charset.get(), nullptr));
    spawn_vellit(codeset.get());
}

void on_file_open() {
    if (check_text_modification() != 0)
        return;
    DocumentInfoPtr fi = get_fileinfo_from_selector(pub->fi, MODE_OPEN);
    if (!fi)
        return;
    const GCharString chosen = fi->charset;
    if (document_open(std::move(fi)) == 0)
        charset_memory_note_read(pub->fi, chosen);
}

gint check_reload_modification() {
    if (!gtk_text_buffer_get_modified(pub->mw->buffer))
        return 0;
    GCharPtr name(get_file_basename(pub->fi->path, FALSE));
    // TRANSLATORS: The button that reads the file again, in a question and in the bar that
    // tells of another program's change.
    const gchar *reload = _("_Reload");
    const gint answer = run_dialog_message_confirm(
        pub->mw->window, reload, TRUE,
        // TRANSLATORS: Asked before the document is read again from its file when it has
        // unsaved changes; %s is the file's name. The buttons are Cancel and "_Reload".
        _("Reload '%s' from its file? The changes in this window would be replaced; Undo "
          "brings them back."),
        name.get());
    return answer == GTK_RESPONSE_ACCEPT ? 0 : -1;
}

void on_file_reload() {
    if (may_reload())
        document_reload();
}

void on_file_reload_as(const gchar *charset, gint forced) {
    g_return_if_fail(charset != nullptr);
    GCharString chosen; // charset may be the current record's, which the reread replaces
    chosen.assign(charset);
    if (may_reload() && document_reload(chosen, forced) == 0)
        charset_memory_note_read(pub->fi, chosen);
}

gint on_file_save() {
    if (!pub->fi->path || !check_file_writable(pub->fi->path))
        return on_file_save_as();
    if (disk_watch_before_save() != 0)
        return -1;
    if (!save_titled_once(pub->fi))
        return -1;
    force_call_cb_modified_changed(pub->mw->view);
    return 0;
}

gint on_file_save_as() {
    DocumentInfoPtr fi = get_fileinfo_from_selector(pub->fi, MODE_SAVE_AS);
    if (!fi || !save_titled_once(fi.get()))
        return -1;
    // The new record becomes current only after its file operation succeeded.
    document_make_current(std::move(fi), DocumentFill::KEPT);
    return 0;
}

void on_file_print_preview() {
    GCharPtr name(get_file_basename(pub->fi->path, FALSE));
    create_gtkprint_preview_session(pub->mw->view, name.get());
}

void on_file_print() {
    GCharPtr name(get_file_basename(pub->fi->path, FALSE));
    create_gtkprint_session(pub->mw->view, name.get());
}

void on_file_close() {
    // A change to keep may be saved, which waits for the whole text.
    if (document_loading() && gtk_text_buffer_get_modified(pub->mw->buffer)) {
        document_when_whole(on_file_close);
        return;
    }
    if (check_text_modification() != 0)
        return;
    document_make_current(DocumentInfoPtr(document_info_new()), DocumentFill::EMPTY);
}

gboolean on_file_quit(GtkWidget *, GdkEvent *, gpointer) {
    // As Close; a text not changed is given up at once, however much of it is in.
    if (document_loading() && gtk_text_buffer_get_modified(pub->mw->buffer)) {
        document_when_whole([] { on_file_quit(nullptr, nullptr, nullptr); });
        return TRUE;
    }
    if (piped_input_before_quit() != 0 || check_text_modification() != 0)
        return TRUE;
    // The changes are given up (No), so is their draft.
    drafting_discard();
    save_config_file();
    // What cannot be remembered now is given up with the window.
    charset_memory_flush(nullptr);
    gtk_main_quit();
    return FALSE;
}

void on_edit_undo() {
    undo_undo(pub->mw->buffer);
}

void on_edit_redo() {
    undo_redo(pub->mw->buffer);
}

void on_edit_cut() {
    g_signal_emit_by_name(pub->mw->view, "cut-clipboard");
}

void on_edit_copy() {
    g_signal_emit_by_name(pub->mw->view, "copy-clipboard");
}

void on_edit_paste() {
    g_signal_emit_by_name(pub->mw->view, "paste-clipboard");
}

void on_edit_delete() {
    // A view made read-only keeps its text.
    gtk_text_buffer_delete_selection(pub->mw->buffer, TRUE,
                                     gtk_text_view_get_editable(GTK_TEXT_VIEW(pub->mw->view)));
}

void on_edit_select_all() {
    GtkTextBuffer *buffer = pub->mw->buffer;
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    // The insertion cursor stays at the end, so Shift+Left shrinks the selection from there.
    gtk_text_buffer_place_cursor(buffer, &end);
    gtk_text_buffer_move_mark(buffer, gtk_text_buffer_get_selection_bound(buffer), &start);
}

void on_option_always_on_top() {
    commands.keep_above = !commands.keep_above;
    gtk_window_set_keep_above(GTK_WINDOW(pub->mw->window), commands.keep_above);
}

void on_help_about() {
    gtk_show_about_dialog(GTK_WINDOW(pub->mw->window), "version", PROGRAM_VERSION, "copyright",
                          "Copyright \xC2\xA9 2026 The Vellit developers", "comments",
                          // TRANSLATORS: The program's one-line description in the About box.
                          _("GTK+ based simple text editor"), "authors", about_authors, "artists",
                          about_artists, "translator-credits", translator_credits(),
                          "logo-icon-name", "vellit", "license", about_license, "wrap-license",
                          TRUE, NULL);
}
