// SPDX-License-Identifier: GPL-2.0-or-later
#include "file/file.h"

#include "app/dialog.h"
#include "app/gptr.h"
#include "app/i18n.h"
#include "app/menu_items.h"
#include "app/notice.h"
#include "app/toplevel.h"
#include "file/bom.h"
#include "file/charset.h"
#include "file/disk_state.h"
#include "file/docio.h"
#include "file/recent.h"
#include "view/indent.h"
#include "view/keyval.h"
#include "view/longline.h"
#include "view/undo.h"
#include "view/user_action.h"
#include "view/view.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char LOSSY_NOTICE[] = "lossy-read";

void show_message(GtkWidget *view, GtkMessageType type, const gchar *text) {
    run_dialog_message(GTK_WIDGET(toplevel_window(view)), type, "%s", text);
}

// Shows a message about the file at path; format holds one "%s" for its name.
void show_file_message(GtkWidget *view, GtkMessageType type, const gchar *format,
                       const gchar *path) {
    GCharPtr name(g_filename_display_name(path));
    GCharPtr text(g_strdup_printf(format, name.get()));
    show_message(view, type, text.get());
}

DocioFormat format_of(const DocumentInfo *fi) {
    DocioFormat format;
    if (fi->charset)
        format.charset = fi->charset;
    format.forced = fi->forced != 0;
    format.lineend = fi->lineend;
    format.kept_lineends = fi->lineend_kept != 0;
    format.bom = fi->bom;
    return format;
}

void fill_buffer(GtkWidget *view, const std::string &text) {
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    {
        ModifiedChangedBlock block(view);
        gtk_text_buffer_set_text(buffer, text.data(), gint(text.size()));
        longline_split_runs(view);
        GtkTextIter start;
        gtk_text_buffer_get_start_iter(buffer, &start);
        gtk_text_buffer_place_cursor(buffer, &start);
        gtk_text_buffer_set_modified(buffer, FALSE);
        gtk_text_view_scroll_to_iter(GTK_TEXT_VIEW(view), &start, 0.0, FALSE, 0.0, 0.0);
    }
    menu_sensitivity_from_modified_flag(FALSE);
}

std::string buffer_text(GtkWidget *view) {
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    GCharPtr text(gtk_text_buffer_get_text(buffer, &start, &end, FALSE));
    return text.get();
}

// The text read, the document's record updated; false after telling the user why not.
bool load_into_record(GtkWidget *view, DocumentInfo *fi, const DocioFormat &wanted,
                      DocioText &doc) {
    std::string bytes;
    DocioDisk disk;
    GErrorOut error;
    if (!docio_read_file(fi->path, bytes, disk, error.out())) {
        show_message(view, GTK_MESSAGE_ERROR, error->message);
        return false;
    }
    DiskState state;
    disk_state_take(&state, fi->path, bytes.data(), bytes.size());
    if (!docio_decode(std::move(bytes), wanted, fi->path, doc, error.out())) {
        show_message(view, GTK_MESSAGE_ERROR, error->message);
        return false;
    }
    fi->lineend = doc.format.lineend;
    fi->lineend_kept = doc.format.kept_lineends ? 1 : 0;
    if (!fi->charset || doc.format.charset != fi->charset) {
        g_free(fi->charset);
        fi->charset = g_strdup(doc.format.charset.c_str());
    }
    fi->forced = doc.format.forced ? 1 : 0;
    fi->bom = doc.format.bom;
    fi->lossy = doc.bad_units > 0 ? 1 : 0;
    fi->disk = state;
    return true;
}

void warn_zero_byte(GtkWidget *view, const gchar *path) {
    // TRANSLATORS: %s is the file's name.
    show_file_message(view, GTK_MESSAGE_WARNING,
                      _("'%s' contains a zero byte. The text has been cut there: only what "
                        "comes before it is shown, and saving writes only what is shown."),
                      path);
}

// Told after every read of the file, since each may find other bad units.
void tell_after_reading(GtkWidget *view, const DocumentInfo *fi, const DocioText &doc) {
    if (doc.cut_at_zero)
        warn_zero_byte(view, fi->path);
    if (!doc.bad_units) {
        notice_hide(view, LOSSY_NOTICE);
        return;
    }
    GCharPtr name(g_filename_display_name(fi->path));
    notice_show(view, LOSSY_NOTICE, GTK_MESSAGE_WARNING,
                // TRANSLATORS: %1$s is the file's name, %2$s its character coding, such as
                // UTF-16LE. The replacement character is the one shown for what cannot be read.
                _("The text of '%1$s' could not all be read as %2$s. Each part that could not "
                  "be read is shown as a replacement character; saving over the file asks "
                  "first, since those parts cannot be written back."),
                name.get(), fi->charset);
}

// The new text as one step of the history that Undo takes back, the cursor kept in place.
void replace_buffer_as_one_step(GtkWidget *view, const std::string &text) {
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    GtkTextIter start, end;
    gtk_text_buffer_get_iter_at_mark(buffer, &start, gtk_text_buffer_get_insert(buffer));
    const gint cursor = gtk_text_iter_get_offset(&start);
    clear_current_keyval();
    undo_end_typing();
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    const bool had_text = !gtk_text_iter_equal(&start, &end);
    if (had_text) {
        UserAction action(buffer);
        gtk_text_buffer_delete(buffer, &start, &end);
    }
    if (!text.empty()) {
        if (had_text)
            undo_set_sequency(TRUE); // the deletion and the insertion are undone together
        UserAction action(buffer);
        gtk_text_buffer_get_start_iter(buffer, &start);
        gtk_text_buffer_insert(buffer, &start, text.data(), gint(text.size()));
    }
    gtk_text_buffer_get_iter_at_offset(buffer, &start, cursor);
    gtk_text_buffer_place_cursor(buffer, &start);
    gtk_text_buffer_set_modified(buffer, FALSE);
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
    const gint answer = gtk_dialog_run(GTK_DIALOG(question));
    gtk_widget_destroy(question);
    return answer == GTK_RESPONSE_YES;
}

} // namespace

gint file_open_real(GtkWidget *view, DocumentInfo *fi) {
    g_return_val_if_fail(GTK_IS_TEXT_VIEW(view) && fi != nullptr && fi->path != nullptr, -1);
    DocioText doc;
    if (!load_into_record(view, fi, format_of(fi), doc))
        return -1;
    longline_prepare_document(view, doc.text.data(), doc.text.size());
    fill_buffer(view, doc.text);
    file_apply_line_break(fi);
    std::string().swap(doc.text);
    if (fi->disk.loaded.exists)
        recent_add_file(fi->path);
    tell_after_reading(view, fi, doc);
    return 0;
}

gint file_reload_real(GtkWidget *view, DocumentInfo *fi) {
    g_return_val_if_fail(GTK_IS_TEXT_VIEW(view) && fi != nullptr && fi->path != nullptr, -1);
    // Detected again, unless the user gave the set by hand.
    DocioFormat wanted = format_of(fi);
    if (!fi->forced)
        wanted.charset.clear();
    DocioText doc;
    if (!load_into_record(view, fi, wanted, doc))
        return -1;
    replace_buffer_as_one_step(view, doc.text);
    file_apply_line_break(fi);
    std::string().swap(doc.text);
    tell_after_reading(view, fi, doc);
    return 0;
}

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
    if (!docio_encode(buffer_text(view), format_of(fi), bytes, error.out()) ||
        !docio_write_file(fi->path, bytes, disk, error.out())) {
        show_save_error(view, fi->path, error.get(), disk.error_number);
        return -1;
    }
    disk_state_take(&fi->disk, fi->path, bytes.data(), bytes.size());
    std::string().swap(bytes);
    // The file now holds what the document shows, its mark only when the set kept it.
    fi->bom = bom_for_save(fi->bom, fi->charset);
    fi->lossy = 0;
    notice_hide(view, LOSSY_NOTICE);
    gtk_text_buffer_set_modified(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), FALSE);
    recent_add_file(fi->path);
    // A save that converted kept line endings makes Return insert LF again.
    file_apply_line_break(fi);
    return 0;
}

void file_apply_line_break(const DocumentInfo *fi) {
    g_return_if_fail(fi != nullptr);
    indent_set_line_break(lineend_break(fi->lineend_kept ? fi->lineend : LINEEND_LF));
}
