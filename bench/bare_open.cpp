// SPDX-License-Identifier: GPL-2.0-or-later
// The least a GTK+ 2 program must do to show a file: read it whole, convert it when a set is
// named, and set it into a shown text view. The open and long-line benchmarks run it beside
// vellit. --wrap-char wraps by character, in the editor's default font, with the cursor not
// blinking (the toolkit lays the cursor's line out anew at each blink, which on a long line
// keeps a program busy for good; the editor stops the blinking there); --runs also cuts the
// text into runs of 8192 characters, which the toolkit needs to wrap a line wider than it can
// measure in one piece.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

namespace {

constexpr gint RUN_CHARS = 8192;

void cut_into_runs(GtkTextBuffer *buffer) {
    GtkTextTag *tag = gtk_text_buffer_create_tag(buffer, "run", nullptr);
    const gint chars = gtk_text_buffer_get_char_count(buffer);
    for (gint at = 0; at < chars; at += 2 * RUN_CHARS) {
        GtkTextIter start, end;
        gtk_text_buffer_get_iter_at_offset(buffer, &start, at);
        gtk_text_buffer_get_iter_at_offset(buffer, &end, MIN(at + RUN_CHARS, chars));
        gtk_text_buffer_apply_tag(buffer, tag, &start, &end);
    }
}

} // namespace

int main(int argc, char **argv) {
    gtk_init(&argc, &argv);
    bool wrap_char = false, runs = false;
    for (; argc > 1 && g_str_has_prefix(argv[1], "--"); argc--, argv++) {
        runs = runs || g_strcmp0(argv[1], "--runs") == 0;
        wrap_char = wrap_char || runs || g_strcmp0(argv[1], "--wrap-char") == 0;
    }
    if (argc < 2) {
        g_printerr("usage: %s [--wrap-char|--runs] FILE [CHARSET]\n", argv[0]);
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
    if (wrap_char) {
        gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), GTK_WRAP_CHAR);
        g_object_set(gtk_widget_get_settings(view), "gtk-cursor-blink", FALSE, nullptr);
        PangoFontDescription *font = pango_font_description_from_string("Monospace 12");
        gtk_widget_modify_font(view, font);
        pango_font_description_free(font);
    }
    gtk_container_add(GTK_CONTAINER(sw), view);
    gtk_container_add(GTK_CONTAINER(window), sw);
    gtk_widget_grab_focus(view); // as the editor's, so that keys reach it and its cursor blinks
    gtk_widget_show_all(window);
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    gtk_text_buffer_set_text(buffer, text, gint(len));
    g_free(text);
    if (runs)
        cut_into_runs(buffer);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_main();
    return 0;
}
