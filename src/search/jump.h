// SPDX-License-Identifier: GPL-2.0-or-later
// The Jump To dialog: moves the cursor to the start of a line chosen by number.
#pragma once

#include <gtk/gtk.h>

// Builds, runs and destroys the dialog; on Jump places the cursor at the chosen line.
void run_dialog_jump_to(GtkWidget *view);
