// SPDX-License-Identifier: GPL-2.0-or-later
// Notices: a bar inside the main window, above the text, that never takes the keyboard from
// someone typing. One that asks nothing has a Close button; one that asks has the buttons of
// its answers, which their mnemonics (Alt and a letter) press too.
#pragma once

#include <gtk/gtk.h>
#include <initializer_list>

// A button of a notice that asks: a stock id or a label with a mnemonic, and its answer.
struct NoticeButton {
    const gchar *label;
    gint response;
};
// Runs with the answer of a notice that asks, once its bar has gone.
using NoticeAnswered = void (*)(gint response, gpointer data);

// Gives window the box its notices are packed into.
void notice_attach(GtkWidget *window, GtkWidget *area);
// Shows the text in the window that widget sits in, under key (one notice per key: a second
// one of the same key replaces the first). Focus stays where it is; assistive technologies
// are told of it as an alert. Without a window to show it in, the text goes to standard error.
void notice_show(GtkWidget *widget, const gchar *key, GtkMessageType type, const gchar *format, ...)
    G_GNUC_PRINTF(4, 5);
// The same with buttons in place of Close: a button pressed takes the notice away and calls
// answered with its response. A notice replaced or hidden is not answered; without a window,
// the text goes to standard error and is never answered.
void notice_ask(GtkWidget *widget, const gchar *key, GtkMessageType type,
                std::initializer_list<NoticeButton> buttons, NoticeAnswered answered, gpointer data,
                const gchar *format, ...) G_GNUC_PRINTF(7, 8);
// The colour of the notice shown under key, if any, as of the message type.
void notice_set_type(GtkWidget *widget, const gchar *key, GtkMessageType type);
void notice_hide(GtkWidget *widget, const gchar *key);
// The bar of the notice shown under key, or null.
GtkWidget *notice_bar(GtkWidget *widget, const gchar *key);
// The text of the notice shown under key, or null.
const gchar *notice_text(GtkWidget *widget, const gchar *key);
