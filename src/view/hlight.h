// Marks of search matches and replacements, removed at the next change of the buffer.
#pragma once

#include <gtk/gtk.h>

void hlight_init(GtkTextBuffer *buffer);
gint hlight_check_searched();
gint hlight_toggle_searched(GtkTextBuffer *buffer);
