// SPDX-License-Identifier: GPL-2.0-or-later
// The document's font: applied by name, read back, and chosen in the font dialog.
#pragma once

#include <gtk/gtk.h>

void set_text_font_by_name(GtkWidget *widget, const gchar *fontname);
// A newly allocated font description string of the widget's current font.
gchar *get_font_name_from_widget(GtkWidget *widget);
void change_text_font_by_selector(GtkWidget *view);
