// SPDX-License-Identifier: GPL-2.0-or-later
// Message dialogs: every error, warning, notice and question of the program goes through these.
#pragma once

#include <functional>
#include <gtk/gtk.h>

// A message of the given type with one OK button; returns when it is dismissed.
void run_dialog_message(GtkWidget *parent, GtkMessageType type, const gchar *format, ...)
    G_GNUC_PRINTF(3, 4);
// The same with a second, finished text beneath, such as the file and the system's reason
// of a failure; detail_format is formatted once with its arguments.
void run_dialog_message_with_detail(GtkWidget *parent, GtkMessageType type, const gchar *text,
                                    const gchar *detail_format, ...) G_GNUC_PRINTF(4, 5);
// A question with the buttons No, Cancel and Yes (the default), not yet run; the caller
// runs and destroys it.
GtkWidget *create_dialog_message_question(GtkWidget *parent, const gchar *format, ...)
    G_GNUC_PRINTF(2, 3);
// Builds, runs and destroys a question; returns GTK_RESPONSE_YES, _NO, _CANCEL or
// _DELETE_EVENT.
gint run_dialog_message_question(GtkWidget *parent, const gchar *format, ...) G_GNUC_PRINTF(2, 3);
// A question with the buttons Cancel and go (a stock id, or a label with a mnemonic), which
// answers GTK_RESPONSE_ACCEPT; Enter answers go when go_is_default, else Cancel. Returns
// GTK_RESPONSE_ACCEPT, _CANCEL or _DELETE_EVENT.
gint run_dialog_message_confirm(GtkWidget *parent, const gchar *go, gboolean go_is_default,
                                const gchar *format, ...) G_GNUC_PRINTF(4, 5);
// Runs a modal dialog in its own main loop and destroys it, whatever the answer; read, when
// given, takes what the dialog holds (an entry's text) before it goes. Returns the answer.
gint run_dialog_and_destroy(GtkWidget *dialog,
                            const std::function<void(gint response)> &read = nullptr);
// A push button with a stock image beside a mnemonic label, already shown.
GtkWidget *create_button_with_stock_image(const gchar *text, const gchar *stock_id);
