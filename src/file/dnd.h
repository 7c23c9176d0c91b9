// Drops of files and text onto the view.
#pragma once

#include <gtk/gtk.h>

void dnd_init(GtkWidget *view);
