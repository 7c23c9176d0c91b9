// SPDX-License-Identifier: GPL-2.0-or-later
// The find and replace dialogs and the replace loop that follows an accepted Replace dialog.
#pragma once

#include <gtk/gtk.h>

// Dialog modes of run_dialog_search; the Replace dialog has one row more.
enum DialogMode : gint { DIALOG_FIND = 0, DIALOG_REPLACE = 1 };

// Builds, runs and destroys the dialog; when it is accepted, searches (DIALOG_FIND) or
// replaces (DIALOG_REPLACE). Returns the dialog's response.
gint run_dialog_search(GtkWidget *view, DialogMode mode);
// The replace loop with the current search state: asking at each occurrence, or replacing
// all of them and telling how many.
void document_replace_real(GtkWidget *view);
