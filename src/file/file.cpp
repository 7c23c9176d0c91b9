// SPDX-License-Identifier: GPL-2.0-or-later
#include "file/file.h"

#include "base/dialog.h"
#include "base/gptr.h"
#include "base/i18n.h"
#include "base/menu_items.h"
#include "base/notice.h"
#include "base/toplevel.h"
#include "file/charset_memory.h"
#include "file/disk_state.h"
#include "file/docio.h"
#include "file/prefetch.h"
#include "file/recent.h"
#include "view/first_frame.h"
#include "view/indent.h"
#include "view/keyval.h"
#include "view/longline.h"
#include "view/undo.h"
#include "view/user_action.h"
#include "view/view.h"

#include <string>
#include <sys/stat.h>

namespace {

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

// A first screen's worth: a maximized window of small print shows some 20 kB of lines. A
// single line wrapped over the screen needs less, and is laid out whole each time it grows.
constexpr gsize FIRST_SCREEN_BYTES = 64 << 10;
constexpr gsize FIRST_SCREEN_LINE_BYTES = 16 << 10;

void fill_buffer(GtkWidget *view, const std::string &text, gsize len) {
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    {
        ModifiedChangedBlock block(view);
        gtk_text_buffer_set_text(buffer, text.data(), gint(len));
        longline_split_runs(view);
        GtkTextIter start;
        gtk_text_buffer_get_start_iter(buffer, &start);
        gtk_text_buffer_place_cursor(buffer, &start);
        gtk_text_buffer_set_modified(buffer, FALSE);
        gtk_text_view_scroll_to_iter(GTK_TEXT_VIEW(view), &start, 0.0, FALSE, 0.0, 0.0);
    }
    menu_sensitivity_from_modified_flag(FALSE);
}

// The text past the first screen, at the end, as the load's own change: not recorded, the
// cursor and the view left at the start.
void append_rest(GtkWidget *view, const std::string &text, gsize from) {
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    ModifiedChangedBlock block(view);
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(buffer, &end);
    gtk_text_buffer_insert(buffer, &end, text.data() + from, gint(text.size() - from));
    longline_split_runs(view);
    gtk_text_buffer_set_modified(buffer, FALSE);
    // As after a load in one piece: the view lays the cursor's line out now, once, where its
    // background work would lay a long line out twice.
    GtkTextIter start;
    gtk_text_buffer_get_start_iter(buffer, &start);
    gtk_text_view_scroll_to_iter(GTK_TEXT_VIEW(view), &start, 0.0, FALSE, 0.0, 0.0);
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
        notice_hide(view, FILE_LOSSY_NOTICE);
        return;
    }
    GCharPtr name(g_filename_display_name(fi->path));
    notice_show(view, FILE_LOSSY_NOTICE, GTK_MESSAGE_WARNING,
                // TRANSLATORS: %1$s is the file's name, %2$s its character coding, such as
                // UTF-16LE. The replacement character is the one shown for what cannot be read.
                _("The text of '%1$s' could not all be read as %2$s. Each part that could not "
                  "be read is shown as a replacement character; saving over the file asks "
                  "first, since those parts cannot be written back."),
                name.get(), fi->charset.get());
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

void add_recent(gpointer path) {
    recent_add_file(static_cast<const gchar *>(path));
}

// What follows the text's going into the buffer.
void finish_shown(GtkWidget *view, const DocumentInfo *fi, DocioText &doc, bool fresh) {
    file_apply_line_break(fi);
    std::string().swap(doc.text);
    if (fresh && fi->disk.loaded.exists)
        file_add_recent_later(view, fi->path);
    tell_after_reading(view, fi, doc);
}

// Reads and decodes the file at path, or takes what the start's worker read of it; false after
// telling the user why it cannot be read.
bool read_and_decode(GtkWidget *view, const gchar *path, const DocioFormat &wanted, DocioText &doc,
                     DiskState &state) {
    // The start of a text decided on whole is taken when no line is too long for the view to
    // wrap, which only the whole text would show.
    if (prefetch_take(path, wanted, doc) &&
        (!doc.rest_to_come || longline_all_narrow(view, doc.longest_line) ||
         prefetch_take_rest(path, doc))) {
        disk_state_take_read(&state, path);
        return true;
    }
    doc = DocioText();
    std::string bytes;
    DocioDisk disk;
    GErrorOut error;
    if (!docio_read_file(path, bytes, disk, error.out())) {
        show_message(view, GTK_MESSAGE_ERROR, error->message);
        return false;
    }
    // A large file's digest would hold up its first screen.
    if (bytes.size() >= FILE_FIRST_SCREEN_FROM)
        disk_state_take_read(&state, path);
    else
        disk_state_take(&state, path, bytes.data(), bytes.size());
    if (!docio_decode(std::move(bytes), wanted, path, doc, error.out())) {
        show_message(view, GTK_MESSAGE_ERROR, error->message);
        return false;
    }
    return true;
}

// The format to read fi's file in: with no set given, the one the user chose for it before.
DocioFormat read_format_of(const DocumentInfo *fi, bool detect_again) {
    DocioFormat format = file_format_of(fi);
    if (detect_again && !fi->forced)
        format.charset.clear();
    if (format.charset.empty())
        format.remembered = charset_memory_lookup(fi->path);
    return format;
}

// Reads the file of a document whose start alone was read, once more: true with the whole
// text in doc; else false, the text empty and nothing known of the file on disk.
bool read_again(GtkWidget *view, DocumentInfo *fi, DocioText &doc) {
    doc = DocioText();
    if (file_read_document(view, fi, false, doc))
        return true;
    doc = DocioText();
    disk_state_clear(&fi->disk);
    return false;
}

// Makes doc the whole text when only its start was read.
bool take_whole(GtkWidget *view, DocumentInfo *fi, DocioText &doc) {
    return !doc.rest_to_come || prefetch_take_rest(fi->path, doc) || read_again(view, fi, doc);
}

} // namespace

DocioFormat file_format_of(const DocumentInfo *fi) {
    DocioFormat format;
    if (fi->charset)
        format.charset = fi->charset;
    format.forced = fi->forced != 0;
    format.lineend = fi->lineend;
    format.kept_lineends = fi->lineend_kept != 0;
    format.bom = fi->bom;
    format.forms = fi->forms;
    return format;
}

void file_add_recent_later(GtkWidget *view, const gchar *path) {
    first_frame_then(view, add_recent, g_strdup(path), g_free);
}

void file_prefetch(const DocumentInfo *fi) {
    g_return_if_fail(fi != nullptr && fi->path != nullptr);
    // One byte more than the first screen, which is cut there as in the whole text.
    prefetch_start(fi->path, read_format_of(fi, false), FIRST_SCREEN_BYTES + 1);
}

bool file_read_document(GtkWidget *view, DocumentInfo *fi, bool detect_again, DocioText &doc) {
    g_return_val_if_fail(GTK_IS_TEXT_VIEW(view) && fi != nullptr && fi->path != nullptr, false);
    const DocioFormat wanted = read_format_of(fi, detect_again);
    DiskState state;
    if (!read_and_decode(view, fi->path, wanted, doc, state))
        return false;
    fi->lineend = doc.format.lineend;
    fi->lineend_kept = doc.format.kept_lineends ? 1 : 0;
    if (g_strcmp0(fi->charset, doc.format.charset.c_str()) != 0)
        fi->charset.assign(doc.format.charset.c_str());
    fi->forced = doc.format.forced ? 1 : 0;
    fi->bom = doc.format.bom;
    fi->lossy = doc.bad_units > 0 ? 1 : 0;
    fi->forms = doc.format.forms;
    fi->disk = state;
    return true;
}

void file_show_document(GtkWidget *view, DocumentInfo *fi, DocioText &doc, FileShow how) {
    g_return_if_fail(GTK_IS_TEXT_VIEW(view) && fi != nullptr && fi->path != nullptr);
    // Only the first screen of a text may go in before the rest is read. A reread that cannot
    // read the rest leaves the text as it was.
    if (how != FileShow::FIRST_SCREEN && !take_whole(view, fi, doc) && how == FileShow::ONE_STEP)
        return;
    if (how == FileShow::ONE_STEP) {
        replace_buffer_as_one_step(view, doc.text);
        finish_shown(view, fi, doc, false);
        return;
    }
    longline_prepare_document(view, doc.text.data(), doc.text.size(), doc.longest_line);
    if (how == FileShow::FIRST_SCREEN) {
        fill_buffer(view, doc.text, file_first_screen_bytes(doc.text));
        file_apply_line_break(fi);
        return;
    }
    fill_buffer(view, doc.text, doc.text.size());
    finish_shown(view, fi, doc, true);
}

gsize file_first_screen_bytes(const std::string &text) {
    if (text.size() <= FIRST_SCREEN_BYTES)
        return text.size();
    const gsize feed = text.rfind('\n', FIRST_SCREEN_BYTES - 1);
    if (feed != std::string::npos)
        return feed + 1;
    // No line feed in reach: the cut cannot fall between CR and LF.
    gsize cut = FIRST_SCREEN_LINE_BYTES;
    while (cut > 1 && (guchar(text[cut]) & 0xC0) == 0x80)
        cut--;
    return cut;
}

void file_show_rest(GtkWidget *view, DocumentInfo *fi, DocioText &doc) {
    g_return_if_fail(GTK_IS_TEXT_VIEW(view) && fi != nullptr && fi->path != nullptr);
    if (doc.rest_to_come && !prefetch_take_rest(fi->path, doc)) {
        // The file changed since its start was read: what it holds now replaces that.
        read_again(view, fi, doc);
        longline_prepare_document(view, doc.text.data(), doc.text.size(), doc.longest_line);
        fill_buffer(view, doc.text, doc.text.size());
    } else {
        append_rest(view, doc.text, file_first_screen_bytes(doc.text));
    }
    finish_shown(view, fi, doc, true);
}

gint file_open_real(GtkWidget *view, DocumentInfo *fi) {
    DocioText doc;
    if (!file_read_document(view, fi, false, doc))
        return -1;
    file_show_document(view, fi, doc, FileShow::FRESH);
    return 0;
}

void file_apply_line_break(const DocumentInfo *fi) {
    g_return_if_fail(fi != nullptr);
    indent_set_line_break(lineend_break(fi->lineend_kept ? fi->lineend : LINEEND_LF));
}
