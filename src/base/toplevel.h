// SPDX-License-Identifier: GPL-2.0-or-later
// The top-level window a widget sits in: the parent of its dialogs, the holder of its title.
#pragma once

#include <gtk/gtk.h>

// Null for no widget, or for one that is not inside a window.
inline GtkWindow *toplevel_window(GtkWidget *widget) {
    GtkWidget *toplevel = widget ? gtk_widget_get_toplevel(widget) : nullptr;
    return GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
}
