// SPDX-License-Identifier: GPL-2.0-or-later
#include "file/save.h"

#include "base/dialog.h"
#include "base/gptr.h"
#include "base/i18n.h"
#include "base/notice.h"
#include "base/toplevel.h"
#include "file/bom.h"
#include "file/charset.h"
#include "file/disk_state.h"
#include "file/docio.h"
#include "file/file.h"

#include <string>
#include <sys/stat.h>

namespace {

std::string buffer_text(GtkWidget *view) {
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    GCharPtr text(gtk_text_buffer_get_text(buffer, &start, &end, FALSE));
    return text.get();
}

// The failure's message, with the file and the system's reason beneath it.
void show_save_error(GtkWidget *view, const gchar *path, const GError *error, int error_number) {
    GCharPtr name(g_filename_display_name(path));
    const gchar *reason = nullptr;
    if (error_number != 0)
        reason = g_strerror(error_number);
    else if (g_error_matches(error, G_CONVERT_ERROR, G_CONVERT_ERROR_ILLEGAL_SEQUENCE))
        // TRANSLATORS: Shown as "FILE: this" under the message of a failed save.
        reason = _("The text holds characters that this character coding cannot represent.");
    else if (g_error_matches(error, DOCIO_ERROR, DOCIO_ERROR_OPEN_FAILED))
        // TRANSLATORS: Shown as "FILE: this" under the message of a failed save.
        reason = _("It is not a regular file.");
    GtkWidget *parent = GTK_WIDGET(toplevel_window(view));
    if (reason)
        run_dialog_message_with_detail(parent, GTK_MESSAGE_ERROR, error->message, "%s: %s",
                                       name.get(), reason);
    else // the message is the reason
        run_dialog_message_with_detail(parent, GTK_MESSAGE_ERROR, error->message, "%s", name.get());
}

// Whether the save would replace the file whose unreadable units the document shows; a file
// of which nothing is known (a recovered draft's) may be it.
bool overwrites_lossy_file(const DocumentInfo *fi) {
    struct stat st;
    if (!fi->lossy || stat(fi->path, &st) != 0)
        return false;
    const DiskStat &read = fi->disk.loaded;
    return !fi->disk.known || !read.exists || (st.st_dev == read.dev && st.st_ino == read.ino);
}

// The bytes that could not be read are lost by the save: asked first, No being the default.
bool lossy_save_allowed(GtkWidget *view, const DocumentInfo *fi) {
    if (!overwrites_lossy_file(fi))
        return true;
    GCharPtr name(g_filename_display_name(fi->path));
    GtkWidget *question = create_dialog_message_question(
        view,
        // TRANSLATORS: %s is the file's name. The buttons are No (the default), Cancel and Yes.
        _("Parts of '%s' could not be read when it was opened and are shown as replacement "
          "characters. Saving writes those characters in their place, and the bytes that were "
          "there are lost. Save it anyway?"),
        name.get());
    gtk_dialog_set_default_response(GTK_DIALOG(question), GTK_RESPONSE_NO);
    return run_dialog_and_destroy(question) == GTK_RESPONSE_YES;
}

// No copy of the old bytes can be kept for a rewrite in place: the user may still have the file
// written without one. Enter writes nothing.
bool agree_to_write_without_copy(GtkWidget *view, const gchar *path, const GError *error) {
    GCharPtr name(g_filename_display_name(path));
    GtkWidget *dialog = create_dialog_message_question(
        GTK_WIDGET(toplevel_window(view)),
        // TRANSLATORS: %s is the file's name. Asked when the file can only be rewritten in
        // place and no copy of its old text can be kept aside first.
        _("Write '%s' without keeping a copy of its old text?"), name.get());
    gtk_message_dialog_format_secondary_text(
        GTK_MESSAGE_DIALOG(dialog), "%s\n%s", error->message,
        // TRANSLATORS: Beneath the question above; the buttons are No, Cancel and Yes.
        _("The file can only be rewritten in place. Should that fail part-way, its old text "
          "could not be put back."));
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    return run_dialog_and_destroy(dialog) == GTK_RESPONSE_YES;
}

// Writes the bytes to the document's file, asking before a write that keeps no copy.
bool write_document(GtkWidget *view, const gchar *path, const std::string &bytes, DocioDisk &disk,
                    GErrorOut &error) {
    if (docio_write_file(path, bytes, disk, error.out()))
        return true;
    if (!g_error_matches(error.get(), DOCIO_ERROR, DOCIO_ERROR_COPY_FAILED) ||
        !agree_to_write_without_copy(view, path, error.get()))
        return false;
    error.clear();
    return docio_write_file(path, bytes, disk, error.out(), true);
}

} // namespace

gint file_save_real(GtkWidget *view, DocumentInfo *fi) {
    g_return_val_if_fail(GTK_IS_TEXT_VIEW(view) && fi != nullptr && fi->path != nullptr, -1);
    // The set is kept in the record even when the save then fails.
    if (!fi->charset)
        fi->charset = g_strdup(get_default_charset());
    if (!lossy_save_allowed(view, fi))
        return -1;
    std::string bytes;
    DocioDisk disk;
    GErrorOut error;
    if (!docio_encode(buffer_text(view), file_format_of(fi), bytes, error.out())) {
        show_save_error(view, fi->path, error.get(), disk.error_number);
        return -1;
    }
    if (!write_document(view, fi->path, bytes, disk, error)) {
        // Refused by the user, who knows why already.
        if (error && !g_error_matches(error.get(), DOCIO_ERROR, DOCIO_ERROR_COPY_FAILED))
            show_save_error(view, fi->path, error.get(), disk.error_number);
        return -1;
    }
    disk_state_take(&fi->disk, fi->path, bytes.data(), bytes.size());
    std::string().swap(bytes);
    // The file now holds what the document shows, its mark only when the set kept it.
    fi->bom = bom_for_save(fi->bom, fi->charset);
    fi->lossy = 0;
    notice_hide(view, FILE_LOSSY_NOTICE);
    gtk_text_buffer_set_modified(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), FALSE);
    file_add_recent_later(view, fi->path);
    // A save that converted kept line endings makes Return insert LF again.
    file_apply_line_break(fi);
    return 0;
}
