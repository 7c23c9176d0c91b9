// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/startup.h"

#include "app/disk_watch.h"
#include "app/dnd_commands.h"
#include "app/document.h"
#include "app/window.h"
#include "base/dialog.h"
#include "base/gptr.h"
#include "base/i18n.h"
#include "base/menu_items.h"
#include "base/notice.h"
#include "base/state.h"
#include "file/charset.h"
#include "file/dnd.h"
#include "file/docio.h"
#include "file/stdin_reader.h"
#include "view/cursor.h"
#include "view/font.h"
#include "view/hlight.h"
#include "view/indent.h"
#include "view/longline.h"
#include "view/undo.h"

#include <cstring>
#include <unistd.h>

namespace {

struct StartupState {
    gulong taken_handler = 0;
    gsize stdin_limit = 0;
    gint line = 0, column = 0;
};
StartupState startup;

// Text piped in ends at its first zero byte, as a file's does, and the user is told.
void warn_zero_byte() {
    run_dialog_message(pub->mw->window, GTK_MESSAGE_WARNING, "%s",
                       _("The text from standard input contains a zero byte. The text has been "
                         "cut there: only what comes before it is shown, and saving writes only "
                         "what is shown."));
}

// Reading stopped at the limit: the window stays empty, and the user is told why.
void warn_too_large() {
    run_dialog_message(pub->mw->window, GTK_MESSAGE_ERROR, "%s",
                       _("The text from standard input is too large to be edited: nothing of "
                         "it is shown."));
}

void insert_stdin_text(const gchar *text) {
    longline_prepare_document(pub->mw->view, text, strlen(text));
    GtkTextBuffer *buffer = pub->mw->buffer;
    GtkTextIter start;
    gtk_text_buffer_get_start_iter(buffer, &start);
    gtk_text_buffer_insert(buffer, &start, text, -1);
    longline_split_runs(pub->mw->view);
    gtk_text_buffer_get_start_iter(buffer, &start);
    gtk_text_buffer_place_cursor(buffer, &start);
    gtk_text_buffer_set_modified(buffer, FALSE);
    gtk_text_view_scroll_to_iter(GTK_TEXT_VIEW(pub->mw->view), &start, 0.0, FALSE, 0.0, 0.0);
}

void stop_waiting_for_stdin() {
    if (startup.taken_handler)
        g_signal_handler_disconnect(pub->mw->buffer, startup.taken_handler);
    startup.taken_handler = 0;
}

// Once the user has typed or a file has been opened, late input must not replace it, nor be
// mixed into it. What was read goes unseen, and the user is told; an input that had brought
// nothing yet may be no more than a pipe a launcher left open.
void cb_document_taken(GtkTextBuffer *, gpointer) {
    stop_waiting_for_stdin();
    const gsize count = stdin_reader_stop();
    if (count == 0)
        return;
    GCharPtr amount(g_format_size(count));
    // TRANSLATORS: A notice above the text; %s is an amount of data such as "12.3 kB", as
    // the library words it.
    notice_show(pub->mw->window, "stdin", GTK_MESSAGE_WARNING,
                _("The text from standard input is not shown: the document was changed before "
                  "the input ended. %s had been read; the rest was not read."),
                amount.get());
}

// Piped text is taken in the locale's set, as it comes from the user's own programs.
void cb_stdin_done(StdinReaderEnd end, const gchar *bytes, gsize len, gpointer) {
    stop_waiting_for_stdin();
    if (end == StdinReaderEnd::FAILED || pub->fi->path)
        return;
    GCharPtr text;
    if (end == StdinReaderEnd::DONE)
        text.reset(stdin_reader_decode(bytes, len, get_default_charset(), startup.stdin_limit));
    if (!text) {
        warn_too_large();
        return;
    }
    if (len == 0)
        return;
    insert_stdin_text(text.get());
    if (startup.line != 0)
        startup_jump_to_line(startup.line, startup.column);
    if (strlen(bytes) < len)
        warn_zero_byte();
}

// Window size, font, Word Wrap, Line Numbers, tab stops, Auto Indent.
void apply_config(const ConfigValues *values) {
    EditorWindow *mw = pub->mw;
    gtk_window_set_default_size(GTK_WINDOW(mw->window), values->width, values->height);
    set_text_font_by_name(mw->view, values->fontname.c_str());
    menu_check_item_set_active("/Options/Word Wrap", values->wordwrap);
    menu_check_item_set_active("/Options/Line Numbers", values->linenumbers);
    indent_refresh_tab_width(mw->view);
    menu_check_item_set_active("/Options/Auto Indent", values->autoindent);
}

} // namespace

void startup_create_window() {
    pub->mw = create_main_window();
    ConfigValues config = {600, 400, "Monospace 12", 0, 0, 0};
    load_config_file(&config);
    apply_config(&config);
    // The window is mapped under the document's name, before its text is read.
    set_main_window_title();
    gtk_widget_show_all(pub->mw->window);
    startup_attach_features();
    disk_watch_init(pub->mw->window);
}

void startup_attach_features() {
    EditorWindow *mw = pub->mw;
    hlight_init(mw->view);
    undo_init(mw->view, menu_get_item("/Edit/Undo"), menu_get_item("/Edit/Redo"));
    dnd_init(mw->view, dnd_open_files);
}

void startup_load_document(bool read_stdin, gint line, gint column) {
    startup.line = line;
    startup.column = column;
    // A file that cannot be read leaves an untitled document, which no save writes over it.
    if (pub->fi->path && document_open(DocumentInfoPtr(document_info_copy(pub->fi))) != 0) {
        DocumentInfoPtr untitled(document_info_new());
        untitled->charset = pub->fi->charset;
        untitled->forced = pub->fi->forced;
        document_make_current(std::move(untitled), DocumentFill::EMPTY);
    } else if (read_stdin)
        startup_read_piped(STDIN_FILENO, DOCIO_SIZE_LIMIT);
    if (line != 0)
        startup_jump_to_line(line, column);
}

void startup_read_piped(int fd, gsize limit) {
    g_return_if_fail(!stdin_reader_running());
    startup.stdin_limit = limit;
    startup.taken_handler =
        g_signal_connect(pub->mw->buffer, "changed", G_CALLBACK(cb_document_taken), nullptr);
    stdin_reader_start(fd, limit, cb_stdin_done, nullptr);
}

void startup_jump_to_line(gint line, gint column) {
    GtkTextBuffer *buffer = pub->mw->buffer;
    GtkTextIter iter;
    // A line before the first counts from the end, as the toolkit takes a negative one.
    gtk_text_buffer_get_iter_at_line(buffer, &iter, line > 0 ? line - 1 : -1);
    if (column > 1) {
        GtkTextIter end = iter;
        if (!gtk_text_iter_ends_line(&end))
            gtk_text_iter_forward_to_line_end(&end);
        gtk_text_iter_set_line_offset(&iter, MIN(column - 1, gtk_text_iter_get_line_offset(&end)));
    }
    gtk_text_buffer_place_cursor(buffer, &iter);
    scroll_to_cursor(pub->mw->view, 0.25);
}
