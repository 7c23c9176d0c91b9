// SPDX-License-Identifier: GPL-2.0-or-later
#include "file/save.h"

#include "base/dialog.h"
#include "base/gptr.h"
#include "base/i18n.h"
#include "base/notice.h"
#include "base/toplevel.h"
#include "base/worker.h"
#include "file/bom.h"
#include "file/charset.h"
#include "file/disk_state.h"
#include "file/docio.h"
#include "file/file.h"
#include "file/recent_later.h"
#include "file/slice_queue.h"
#include "file/statedir.h"
#include "view/indent.h"
#include "view/textcopy.h"

#include <cerrno>
#include <new>
#include <string>
#include <sys/stat.h>

namespace {

struct SaveJob {
    std::string path;
    DocioFormat format;
    bool without_copy = false;
    SliceQueue text;
    bool ok = false;
    DocioDisk disk;
    GError *error = nullptr;
};

void write_in_worker(SaveJob *job) {
    try {
        job->ok = docio_write_text(job->path.c_str(), job->text, job->format, job->disk,
                                   &job->error, job->without_copy);
    } catch (const std::bad_alloc &) {
        job->ok = false;
        job->disk.error_number = ENOMEM;
        g_clear_error(&job->error);
        g_set_error_literal(&job->error, DOCIO_ERROR, DOCIO_ERROR_WRITE_FAILED,
                            _("Can't write file"));
    }
    job->text.close();
}

// One pass over the buffer's text, slice by slice; false when the writer stopped taking it.
bool give_pass(GtkTextBuffer *buffer, SliceQueue &text, int pass) {
    bool taken = true;
    textcopy_slices(buffer, false, [&](GCharPtr slice) {
        return taken = text.push(pass, BytePiece(std::move(slice)));
    });
    return taken;
}

// Writes the buffer's text to path. The slices are taken in one go, so that nothing typed can
// come between them, while the writer encodes and writes those already taken.
bool write_buffer(GtkWidget *view, const gchar *path, const DocioFormat &format, DocioDisk &disk,
                  GErrorOut &error, bool without_copy) {
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    SaveJob job;
    job.path = path;
    job.format = format;
    job.without_copy = without_copy;
    statedir_own_stamp(); // taken here once, not by two threads at a time
    // The writer runs beside the main thread, which gives it the text.
    WorkerBeside writer("save", [&job] { write_in_worker(&job); });
    if (!writer.started()) {
        disk.error_number = EAGAIN;
        error.clear();
        g_set_error_literal(error.out(), DOCIO_ERROR, DOCIO_ERROR_WRITE_FAILED,
                            _("Can't write file"));
        return false;
    }
    try {
        for (int pass = 0; pass >= 0; pass = job.text.wait_for_writer(pass))
            if (give_pass(buffer, job.text, pass))
                job.text.end_pass(pass);
    } catch (const std::bad_alloc &) {
        job.text.abandon();
    }
    writer.join();
    disk = job.disk;
    error.clear();
    *error.out() = job.error;
    return job.ok;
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

// Writes the text to the document's file, asking before a write that keeps no copy.
bool write_document(GtkWidget *view, const gchar *path, const DocioFormat &format, DocioDisk &disk,
                    GErrorOut &error) {
    if (write_buffer(view, path, format, disk, error, false))
        return true;
    if (!g_error_matches(error.get(), DOCIO_ERROR, DOCIO_ERROR_COPY_FAILED) ||
        !agree_to_write_without_copy(view, path, error.get()))
        return false;
    error.clear();
    return write_buffer(view, path, format, disk, error, true);
}

} // namespace

gint file_save_real(GtkWidget *view, DocumentInfo *fi) {
    g_return_val_if_fail(GTK_IS_TEXT_VIEW(view) && fi != nullptr && fi->path != nullptr, -1);
    // The set is kept in the record even when the save then fails.
    if (!fi->charset)
        fi->charset = g_strdup(get_default_charset());
    if (!lossy_save_allowed(view, fi))
        return -1;
    DocioDisk disk;
    GErrorOut error;
    if (!write_document(view, fi->path, file_format_of(fi), disk, error)) {
        // Refused by the user, who knows why already.
        if (error && !g_error_matches(error.get(), DOCIO_ERROR, DOCIO_ERROR_COPY_FAILED))
            show_save_error(view, fi->path, error.get(), disk.error_number);
        return -1;
    }
    disk_state_take_written(&fi->disk, fi->path);
    // The file now holds what the document shows, its mark only when the set kept it.
    fi->bom = bom_for_save(fi->bom, fi->charset);
    fi->lossy = 0;
    notice_hide(view, FILE_LOSSY_NOTICE);
    gtk_text_buffer_set_modified(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), FALSE);
    recent_later_add(view, fi->path);
    // A save that converted kept line endings makes Return insert LF again.
    indent_set_document_line_break(fi);
    return 0;
}
