// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/document.h"

#include "app/disk_watch.h"
#include "app/drafting.h"
#include "app/input_hold.h"
#include "app/load_input.h"
#include "base/dialog.h"
#include "base/gptr.h"
#include "base/i18n.h"
#include "base/menu_items.h"
#include "base/notice.h"
#include "base/worker.h"
#include "file/disk_state.h"
#include "file/file.h"
#include "file/prefetch.h"
#include "file/recent_later.h"
#include "view/cursor.h"
#include "view/first_frame.h"
#include "view/indent.h"
#include "view/keyval.h"
#include "view/longline.h"
#include "view/priority.h"
#include "view/undo.h"
#include "view/user_action.h"
#include "view/view.h"

#include <memory>
#include <utility>
#include <vector>

namespace {

// The rest of a large text goes in a piece at a time, the window answering between pieces:
// a piece takes the toolkit some milliseconds.
constexpr gsize PIECE_BYTES = gsize(1) << 20;

// A large text on its way into the buffer.
struct LoadState {
    bool active = false;
    WorkerOwner owner = WORKER_FOR_PROGRAM;
    DocioText doc;      // the text going in; only its start until whole
    bool whole = false; // doc holds the whole text
    bool drawn = false; // the first screen has been drawn
    gsize done = 0;     // bytes of doc.text in the buffer
    guint piece_idle = 0;
    std::shared_ptr<FileRest> rest; // to be read once the first screen is drawn
    guint rest_job = 0;
};
LoadState load;
// Work that waits for the text to be in, whatever ends its load.
std::vector<std::function<void()>> after_load;

void show_error(const gchar *text) {
    run_dialog_message(pub->mw->window, GTK_MESSAGE_ERROR, "%s", text);
}

void warn_zero_byte(const gchar *path) {
    GCharPtr name(g_filename_display_name(path));
    // TRANSLATORS: %s is the file's name.
    run_dialog_message(pub->mw->window, GTK_MESSAGE_WARNING,
                       _("'%s' contains a zero byte. The text has been cut there: only what "
                         "comes before it is shown, and saving writes only what is shown."),
                       name.get());
}

// Told after every read of the file, since each may find other bad units.
void tell_after_reading(const DocumentInfo *fi, const DocioText &doc) {
    GtkWidget *view = pub->mw->view;
    if (doc.cut_at_zero)
        warn_zero_byte(fi->path);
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

// What follows a fresh read's text being in the buffer whole.
void after_read(const DocumentInfo *fi, const DocioText &doc) {
    if (fi->disk.loaded.exists)
        recent_later_add(pub->mw->view, fi->path);
    tell_after_reading(fi, doc);
}

// The start of text as a new document: not modified, the cursor and the view at the start.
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

// The view lays the line it shows out now, once, where its background work would lay a long
// line that has grown out twice.
void lay_out_shown_line(GtkWidget *view) {
    GdkRectangle visible;
    gtk_text_view_get_visible_rect(GTK_TEXT_VIEW(view), &visible);
    GtkTextIter top;
    gtk_text_view_get_iter_at_location(GTK_TEXT_VIEW(view), &top, visible.x, visible.y);
    gtk_text_view_scroll_to_iter(GTK_TEXT_VIEW(view), &top, 0.0, FALSE, 0.0, 0.0);
}

// text[from, to) at the end, as the load's own change: not recorded, the cursor and the view
// where they are, the modified flag as it was (the user may have typed meanwhile).
void append(GtkWidget *view, const std::string &text, gsize from, gsize to) {
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    ModifiedChangedBlock block(view);
    const gboolean modified = gtk_text_buffer_get_modified(buffer);
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(buffer, &end);
    const gint first_line = gtk_text_iter_get_line(&end);
    gtk_text_buffer_insert(buffer, &end, text.data() + from, gint(to - from));
    longline_split_runs(view, first_line);
    gtk_text_buffer_set_modified(buffer, modified);
    if (from > 0 && text[from - 1] != '\n')
        lay_out_shown_line(view);
}

// Where the piece from `from` ends: after a line feed, so that the buffer's lines are those of
// a text put in whole (a CR LF cut apart would count as two breaks). A line longer than a
// piece goes in whole where lines too wide are cut into runs, each of which the view would
// lay out again with each piece of it; elsewhere it is cut at a character.
gsize piece_end(const std::string &text, gsize from, bool whole_lines) {
    if (text.size() - from <= PIECE_BYTES)
        return text.size();
    const gsize feed = text.rfind('\n', from + PIECE_BYTES - 1);
    if (feed != std::string::npos && feed >= from)
        return feed + 1;
    if (whole_lines) {
        const gsize next = text.find('\n', from + PIECE_BYTES);
        return next == std::string::npos ? text.size() : next + 1;
    }
    gsize cut = from + PIECE_BYTES;
    while (cut > from + 1 && ((guchar(text[cut]) & 0xC0) == 0x80 || text[cut - 1] == '\r'))
        cut--;
    return cut;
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

// The draft's text is the user's unsaved work: modified, with no saved step to go back to.
void fill_recovered(GtkWidget *view, const DocumentText &text) {
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    const std::string &t = text.doc.text;
    longline_prepare_document(view, t.data(), t.size());
    {
        ModifiedChangedBlock block(view);
        gtk_text_buffer_set_text(buffer, t.data(), gint(t.size()));
        undo_clear_all(buffer);
        undo_forget_saved_step();
        gtk_text_buffer_set_modified(buffer, TRUE);
    }
    GtkTextIter cursor;
    gtk_text_buffer_get_iter_at_offset(buffer, &cursor, gint(CLAMP(text.cursor, 0, G_MAXINT)));
    gtk_text_buffer_place_cursor(buffer, &cursor);
}

void fill_empty(GtkWidget *view) {
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    longline_prepare_document(view, "", 0);
    ModifiedChangedBlock block(view);
    gtk_text_buffer_set_text(buffer, "", 0);
    gtk_text_buffer_set_modified(buffer, FALSE);
}

// --- The load ------------------------------------------------------------------------------

gboolean cb_after_load(gpointer) {
    for (auto &fn : std::exchange(after_load, {}))
        fn();
    return G_SOURCE_REMOVE;
}

void stop_load() {
    if (!load.active)
        return;
    if (load.piece_idle)
        g_source_remove(load.piece_idle);
    worker_cancel(load.rest_job);
    load = LoadState();
    drafting_hold(FALSE);
    input_hold_release(load_input_passes);
    // Once the text that went in is let go, which the work waiting may not add memory to.
    if (!after_load.empty())
        g_idle_add_full(PRIORITY_AHEAD_OF_LAYOUT, cb_after_load, nullptr, nullptr);
}

gboolean cb_check_disk(gpointer) {
    disk_watch_check();
    return G_SOURCE_REMOVE;
}

void finish_load() {
    load.piece_idle = 0;
    DocioText doc = std::move(load.doc);
    // Told before the input waiting is handed on, which is meant for the text, not for a
    // message.
    after_read(pub->fi, doc);
    stop_load();
    // The look at the file on disk waited for the whole text.
    g_idle_add_full(PRIORITY_AHEAD_OF_LAYOUT, cb_check_disk, nullptr, nullptr);
}

gboolean cb_piece(gpointer) {
    const gsize to = piece_end(load.doc.text, load.done, longline_forced());
    append(pub->mw->view, load.doc.text, load.done, to);
    load.done = to;
    if (load.done < load.doc.text.size())
        return G_SOURCE_CONTINUE;
    finish_load();
    return G_SOURCE_REMOVE;
}

// Once the first screen has been drawn and the whole text is known. After the toolkit's
// drawing, ahead of its layout of the lines below, which would otherwise hold the pieces up.
void go_on() {
    if (load.active && load.drawn && load.whole && !load.piece_idle)
        load.piece_idle = g_idle_add_full(PRIORITY_AHEAD_OF_LAYOUT, cb_piece, nullptr, nullptr);
}

void take_rest(FileRest &rest);

// The rest is read only now, so that its read takes no core from the first screen.
void cb_first_screen_drawn(gpointer) {
    load.drawn = true;
    // The frame reaches the X server before the rest's read takes the cores.
    gdk_flush();
    if (std::shared_ptr<FileRest> rest = std::move(load.rest)) {
        load.rest_job = worker_run(
            "rest", load.owner, [rest] { file_read_rest(*rest); }, [rest] { take_rest(*rest); });
        return;
    }
    go_on();
}

// The notice of a document given up by the file it was being read from.
constexpr char UNBOUND_NOTICE[] = "unbound";

// The rest of the file whose start is shown could not be read as that file's (refused, or
// another's by now): the document is no longer bound to it, so that no save writes a part of
// the file over the whole. What the user typed meanwhile stays, untitled, with what is in; a
// start left as it was goes, as if the file had never been opened.
void unbind(bool changed) {
    if (!gtk_text_buffer_get_modified(pub->mw->buffer)) {
        document_make_current(document_info_untitled(), DocumentFill::EMPTY);
        return;
    }
    GCharPtr name(g_filename_display_name(pub->fi->path));
    document_make_current(document_info_untitled(), DocumentFill::AS_IS);
    notice_show(pub->mw->view, UNBOUND_NOTICE, GTK_MESSAGE_WARNING,
                changed
                    // TRANSLATORS: A notice above the text; %s is the file's name.
                    ? _("'%s' was changed by another program while it was being read. What you "
                        "typed is kept with the part read before, in an untitled document, so "
                        "that no save writes that part over the file.")
                    // TRANSLATORS: A notice above the text, after the reason was told; %s is
                    // the file's name.
                    : _("The rest of '%s' could not be read. What you typed is kept with the "
                        "part read before, in an untitled document, so that no save writes that "
                        "part over the file."),
                name.get());
}

void take_rest(FileRest &rest) {
    load.rest_job = 0;
    DocioText doc;
    GErrorOut error;
    if (!file_take_rest(rest, pub->fi, doc, error.out())) {
        // Told while the input still waits: it is meant for the text, not for the message.
        show_error(error->message);
        unbind(false);
        return;
    }
    if (!rest.same && gtk_text_buffer_get_modified(pub->mw->buffer)) {
        unbind(true);
        return;
    }
    if (!rest.same) {
        // The file changed since its start was read: what it holds now is the document.
        DocumentText text;
        text.doc = std::move(doc);
        document_make_current(DocumentInfoPtr(document_info_copy(pub->fi)), DocumentFill::READ,
                              std::move(text));
        return;
    }
    load.doc = std::move(doc);
    load.whole = true;
    go_on();
}

void start_load(GtkWidget *view, DocioText doc) {
    const gsize first = file_first_screen_bytes(doc.text);
    fill_buffer(view, doc.text, first);
    load.active = true;
    load.owner = worker_document();
    load.done = first;
    load.whole = !doc.rest_to_come;
    if (load.whole) {
        load.doc = std::move(doc);
    } else {
        load.rest = file_rest_for(pub->fi, doc);
    }
    drafting_hold(TRUE);
    input_hold_start(pub->mw->window, load_input_passes);
    // The rest goes in before the work that waited for the first frame (the window's icon).
    first_frame_first(view, cb_first_screen_drawn, nullptr, nullptr, load.owner);
}

bool in_steps(DocumentFill how, const DocumentText &text) {
    return how == DocumentFill::READ &&
           (text.doc.text.size() >= FILE_FIRST_SCREEN_FROM || text.doc.rest_to_come);
}

void fill(GtkWidget *view, DocumentFill how, DocumentText &text) {
    DocioText &doc = text.doc;
    switch (how) {
    case DocumentFill::READ:
        longline_prepare_document(view, doc.text.data(), doc.text.size(), doc.longest_line);
        if (in_steps(how, text))
            start_load(view, std::move(doc));
        else
            fill_buffer(view, doc.text, doc.text.size());
        break;
    case DocumentFill::REREAD:
        replace_buffer_as_one_step(view, doc.text);
        break;
    case DocumentFill::RECOVERED:
        fill_recovered(view, text);
        break;
    case DocumentFill::EMPTY:
        fill_empty(view);
        break;
    case DocumentFill::KEPT:
    case DocumentFill::AS_IS:
        break;
    }
}

} // namespace

void document_make_current(DocumentInfoPtr fi, DocumentFill how, DocumentText text) {
    g_return_if_fail(fi != nullptr);
    GtkWidget *view = pub->mw->view;
    GtkTextBuffer *buffer = pub->mw->buffer;
    document_info_make_current(std::move(fi));
    // The same document under another name keeps its work.
    if (how != DocumentFill::KEPT) {
        stop_load();
        worker_document_replaced();
        disk_state_keep_only(&pub->fi->disk);
    }
    fill(view, how, text);
    prefetch_forget();
    notice_hide(view, UNBOUND_NOTICE);
    // A reread is one more step of the history; a recovered text has cleared it already.
    if (how != DocumentFill::REREAD && how != DocumentFill::RECOVERED && how != DocumentFill::AS_IS)
        undo_clear_all(buffer);
    indent_set_document_line_break(pub->fi);
    if (!gtk_text_buffer_get_modified(buffer))
        drafting_discard();
    force_call_cb_modified_changed(view);
    if (how == DocumentFill::READ && !load.active)
        after_read(pub->fi, text.doc);
    else if (how == DocumentFill::REREAD)
        tell_after_reading(pub->fi, text.doc);
    if (how == DocumentFill::RECOVERED)
        scroll_to_cursor(view, 0.25);
}

DocumentInfoPtr document_info_for_path(const gchar *path) {
    g_return_val_if_fail(path != nullptr, nullptr);
    DocumentInfoPtr fi(document_info_new());
    fi->path.assign(path);
    if (pub->fi->forced)
        fi->charset = pub->fi->charset;
    fi->forced = pub->fi->forced;
    return fi;
}

DocumentInfoPtr document_info_untitled() {
    DocumentInfoPtr fi(document_info_new());
    fi->charset = pub->fi->charset;
    fi->forced = pub->fi->forced;
    return fi;
}

gint document_open(DocumentInfoPtr fi) {
    g_return_val_if_fail(fi != nullptr && fi->path != nullptr, -1);
    DocumentText text;
    GErrorOut error;
    if (!file_read_document(fi.get(), false, text.doc, error.out()) ||
        // A line too wide for the view to wrap shows in the whole text only.
        (text.doc.rest_to_come && !longline_all_narrow(pub->mw->view, text.doc.longest_line) &&
         !file_take_whole(fi.get(), text.doc, error.out()))) {
        show_error(error->message);
        return -1;
    }
    document_make_current(std::move(fi), DocumentFill::READ, std::move(text));
    return 0;
}

gint document_reload(const gchar *charset, gint forced) {
    g_return_val_if_fail(pub->fi->path != nullptr, -1);
    DocumentInfoPtr fi(document_info_copy(pub->fi));
    if (charset) {
        fi->charset.assign(charset);
        fi->forced = forced;
    }
    DocumentText text;
    GErrorOut error;
    if (!file_read_document(fi.get(), !charset, text.doc, error.out()) ||
        !file_take_whole(fi.get(), text.doc, error.out())) {
        show_error(error->message);
        return -1;
    }
    document_make_current(std::move(fi), DocumentFill::REREAD, std::move(text));
    return 0;
}

bool document_loading() {
    return load.active;
}

void document_after_load(std::function<void()> fn) {
    if (load.active || !after_load.empty())
        after_load.push_back(std::move(fn));
    else
        fn();
}

void document_when_whole(std::function<void()> command) {
    if (!load.active) {
        command();
        return;
    }
    input_hold_defer(std::move(command));
}
