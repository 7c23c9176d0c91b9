// SPDX-License-Identifier: GPL-2.0-or-later
// Text piped to standard input: read in the main loop to its end, then the document, or
// offered in a bar until answered.
#include "app/piped_input.h"

#include "base/dialog.h"
#include "base/gptr.h"
#include "base/i18n.h"
#include "base/notice.h"
#include "base/state.h"
#include "file/charset.h"
#include "file/stdin_reader.h"
#include "view/cursor.h"
#include "view/keyval.h"
#include "view/longline.h"
#include "view/undo.h"
#include "view/user_action.h"

#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr char NOTICE_KEY[] = "stdin";
constexpr gint RESPONSE_INSERT = 1;

struct PipedState {
    gulong taken_handler = 0;
    bool taken = false; // the document was changed before the input ended
    gsize limit = 0;
    PipedShown shown = nullptr;
    GCharPtr offered;         // the text the bar offers, until it is answered
    gsize offered_bytes = 0;  // the bytes read for it
    bool offered_cut = false; // cut at a zero byte
    std::string source;       // the pipe's name as shown; empty for standard input
};
PipedState piped;

// Text piped in ends at its first zero byte, as a file's does, and the user is told.
void warn_zero_byte() {
    if (piped.source.empty())
        run_dialog_message(pub->mw->window, GTK_MESSAGE_WARNING, "%s",
                           _("The text from standard input contains a zero byte. The text has "
                             "been cut there: only what comes before it is shown, and saving "
                             "writes only what is shown."));
    else
        run_dialog_message(pub->mw->window, GTK_MESSAGE_WARNING,
                           // TRANSLATORS: %s is the name of the pipe the text came through.
                           _("The text from '%s' contains a zero byte. The text has been cut "
                             "there: only what comes before it is shown, and saving writes only "
                             "what is shown."),
                           piped.source.c_str());
}

gchar *too_large_text() {
    if (piped.source.empty())
        return g_strdup(
            _("The text from standard input is too large to be edited: nothing of it is shown."));
    // TRANSLATORS: %s is the name of the pipe the text came through.
    return g_strdup_printf(_("The text from '%s' is too large to be edited: nothing of it is "
                             "shown."),
                           piped.source.c_str());
}

// As the bar and the question at Quit count it: every byte read, with the amount in words.
gchar *format_bytes(gsize count) {
    return g_format_size_full(count, G_FORMAT_SIZE_LONG_FORMAT);
}

void fill_document(const gchar *text) {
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

// Where the user is, as a paste would put it: one step that Undo takes back, the cursor after.
void insert_at_cursor(const gchar *text) {
    GtkTextBuffer *buffer = pub->mw->buffer;
    clear_current_keyval();
    undo_end_typing();
    {
        UserAction action(buffer);
        gtk_text_buffer_insert_at_cursor(buffer, text, -1);
    }
    GtkTextIter cursor = cursor_iter(buffer);
    gtk_text_buffer_place_cursor(buffer, &cursor);
    scroll_to_cursor(pub->mw->view, 0.05);
}

void cb_offer_answered(gint response, gpointer) {
    GCharPtr text(std::move(piped.offered));
    const bool cut = piped.offered_cut;
    piped.offered_bytes = 0;
    piped.offered_cut = false;
    if (response != RESPONSE_INSERT)
        return;
    insert_at_cursor(text.get());
    if (cut)
        warn_zero_byte();
}

// Kept until the user answers, whatever document is current by then: Insert goes into that.
void offer(GCharPtr text, gsize bytes, bool cut) {
    piped.offered = std::move(text);
    piped.offered_bytes = bytes;
    piped.offered_cut = cut;
    GCharPtr amount(format_bytes(bytes));
    GCharPtr message(
        piped.source.empty()
            // TRANSLATORS: In a bar above the text, with the buttons "_Insert It" (at the
            // cursor) and Discard; %s is the amount read, such as "5 bytes" or "12.3 kB
            // (12345 bytes)", as the library words it.
            ? g_strdup_printf(_("The text from standard input arrived after you changed the "
                                "document: %s."),
                              amount.get())
            // TRANSLATORS: As the bar of the text from standard input; %1$s is the name of
            // the pipe the text came through, %2$s the amount read.
            : g_strdup_printf(_("The text from '%1$s' arrived after you changed the document: "
                                "%2$s."),
                              piped.source.c_str(), amount.get()));
    notice_ask(pub->mw->window, NOTICE_KEY, GTK_MESSAGE_QUESTION,
               {// TRANSLATORS: A button of the bar that offers the text from standard
                // input: it inserts the text at the cursor.
                {_("_Insert It"), RESPONSE_INSERT},
                // TRANSLATORS: A button of the bar that offers the text from standard input,
                // and of the question at Quit: the text is dropped.
                {_("_Discard"), GTK_RESPONSE_REJECT}},
               cb_offer_answered, nullptr, "%s", message.get());
}

void stop_watching_document() {
    if (piped.taken_handler)
        g_signal_handler_disconnect(pub->mw->buffer, piped.taken_handler);
    piped.taken_handler = 0;
}

// Late input must not replace what the user has begun, nor be mixed into it unasked.
void cb_document_taken(GtkTextBuffer *, gpointer) {
    piped.taken = true;
    stop_watching_document();
}

// Piped text is taken in the locale's set, as it comes from the user's own programs.
void cb_stdin_done(StdinReaderEnd end, const gchar *bytes, gsize len, gpointer) {
    stop_watching_document();
    const bool taken = piped.taken || pub->fi->path;
    if (end == StdinReaderEnd::FAILED)
        return;
    GCharPtr text;
    if (end == StdinReaderEnd::DONE)
        text.reset(stdin_reader_decode(bytes, len, get_default_charset(), piped.limit));
    if (!text) {
        GCharPtr message(too_large_text());
        if (taken)
            notice_show(pub->mw->window, NOTICE_KEY, GTK_MESSAGE_ERROR, "%s", message.get());
        else
            run_dialog_message(pub->mw->window, GTK_MESSAGE_ERROR, "%s", message.get());
        return;
    }
    if (len == 0)
        return;
    const bool cut = strlen(bytes) < len;
    if (taken) {
        offer(std::move(text), len, cut);
        return;
    }
    fill_document(text.get());
    if (piped.shown)
        piped.shown();
    if (cut)
        warn_zero_byte();
}

} // namespace

void piped_input_start(int fd, gsize limit, PipedShown shown, const gchar *pipe_name) {
    g_return_if_fail(!stdin_reader_running());
    stop_watching_document();
    piped.source = pipe_name ? pipe_name : "";
    piped.taken = false;
    piped.limit = limit;
    piped.shown = shown;
    piped.taken_handler =
        g_signal_connect(pub->mw->buffer, "changed", G_CALLBACK(cb_document_taken), nullptr);
    stdin_reader_start(fd, limit, cb_stdin_done, nullptr);
}

gint piped_input_before_quit() {
    const gsize bytes = piped.offered ? piped.offered_bytes : stdin_reader_count();
    if (bytes == 0)
        return 0;
    GCharPtr amount(format_bytes(bytes));
    GCharPtr question(
        piped.source.empty()
            // TRANSLATORS: Asked at Quit; %s is the amount read, as in the bar that offers
            // the text. The buttons are Cancel (the default) and Discard.
            ? g_strdup_printf(_("The text from standard input (%s) has not been inserted. Quit "
                                "and discard it?"),
                              amount.get())
            // TRANSLATORS: As the question of the text from standard input; %1$s is the name
            // of the pipe the text came through, %2$s the amount read.
            : g_strdup_printf(_("The text from '%1$s' (%2$s) has not been inserted. Quit and "
                                "discard it?"),
                              piped.source.c_str(), amount.get()));
    const gint answer =
        run_dialog_message_confirm(pub->mw->window, _("_Discard"), FALSE, "%s", question.get());
    return answer == GTK_RESPONSE_ACCEPT ? 0 : -1;
}
