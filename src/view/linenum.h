// SPDX-License-Identifier: GPL-2.0-or-later
// The line-number margin in the view's left border window.
#pragma once

#include <gtk/gtk.h>

void linenum_init(GtkWidget *view);
void show_line_numbers(GtkWidget *view, gboolean visible);
