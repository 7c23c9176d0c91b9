// SPDX-License-Identifier: GPL-2.0-or-later
// Printing and print preview of the document.
#pragma once

#include <gtk/gtk.h>

// A print run with the print dialog; the settings of an applied run are kept for later runs.
void create_gtkprint_session(GtkWidget *view, const gchar *title);
// A run through the toolkit's previewer; the kept settings are used, never changed.
void create_gtkprint_preview_session(GtkWidget *view, const gchar *title);

// A new operation with the kept settings, the fixed page setup and the pagination and page
// drawing handlers for view; the caller runs and releases it. The header shows the title
// last given to print_set_page_title or to a session.
GtkPrintOperation *create_print_operation(GtkWidget *view);
void print_set_page_title(const gchar *title);

// The error dialog of a failed run.
void show_print_error(GtkWidget *view, const gchar *message);
