// SPDX-License-Identifier: GPL-2.0-or-later
/* Saves a rectangle of the X screen as a PNG file, for the README's screenshot.
 *   grab-screen OUT.png X Y WIDTH HEIGHT */
#include <gtk/gtk.h>
#include <stdlib.h>

int main(int argc, char **argv) {
    gtk_init(&argc, &argv);
    if (argc != 6) {
        g_printerr("usage: %s OUT.png X Y WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    int x = atoi(argv[2]), y = atoi(argv[3]), width = atoi(argv[4]), height = atoi(argv[5]);
    GdkWindow *root = gdk_get_default_root_window();
    GdkPixbuf *shot = gdk_pixbuf_get_from_drawable(NULL, root, gdk_colormap_get_system(), x, y, 0,
                                                   0, width, height);
    if (!shot) {
        g_printerr("%s: cannot read the screen at %d,%d %dx%d\n", argv[0], x, y, width, height);
        return 1;
    }
    GError *error = NULL;
    if (!gdk_pixbuf_save(shot, argv[1], "png", &error, NULL)) {
        g_printerr("%s: %s\n", argv[0], error->message);
        return 1;
    }
    g_object_unref(shot);
    return 0;
}
