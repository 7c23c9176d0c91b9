// SPDX-License-Identifier: GPL-2.0-or-later
// Notices that ask nothing: a closable bar inside the main window, above the text, that never
// takes the keyboard from someone typing.
#pragma once

#include <gtk/gtk.h>

// Gives window the box its notices are packed into.
void notice_attach(GtkWidget *window, GtkWidget *area);
// Shows the text in the window that widget sits in, under key (one notice per key: a second
// one of the same key replaces the first). Focus stays where it is. Without a window to show
// it in, the text goes to standard error.
void notice_show(GtkWidget *widget, const gchar *key, GtkMessageType type, const gchar *format, ...)
    G_GNUC_PRINTF(4, 5);
void notice_hide(GtkWidget *widget, const gchar *key);
// The text of the notice shown under key, or null.
const gchar *notice_text(GtkWidget *widget, const gchar *key);
