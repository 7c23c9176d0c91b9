// SPDX-License-Identifier: GPL-2.0-or-later
// The least a GTK+ 2 program must do to show a file: read it whole, convert it when a set is
// named, and set it into a shown text view. The open benchmark runs it beside vellit.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

int main(int argc, char **argv) {
    gtk_init(&argc, &argv);
    if (argc < 2) {
        g_printerr("usage: %s FILE [CHARSET]\n", argv[0]);
        return 2;
    }
    gchar *raw = nullptr;
    gsize len = 0;
    if (!g_file_get_contents(argv[1], &raw, &len, nullptr))
        return 1;
    gchar *text = raw;
    if (argc > 2) {
        text = g_convert(raw, gssize(len), "UTF-8", argv[2], nullptr, &len, nullptr);
        g_free(raw);
        if (!text)
            return 1;
    }
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 600, 400);
    GtkWidget *sw = gtk_scrolled_window_new(nullptr, nullptr);
    GtkWidget *view = gtk_text_view_new();
    gtk_container_add(GTK_CONTAINER(sw), view);
    gtk_container_add(GTK_CONTAINER(window), sw);
    gtk_widget_show_all(window);
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), text, gint(len));
    g_free(text);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_main();
    return 0;
}
