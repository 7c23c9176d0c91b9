// SPDX-License-Identifier: GPL-2.0-or-later
// The bare GTK+ 2 program the start-up and open benchmarks compare vellit with: a window with a
// menu bar (five menus of stock items) over a text view in a scrolled window. Given a file, it
// reads it whole with g_file_get_contents (converting it from a named set) and sets it into the
// view with gtk_text_buffer_set_text; it is titled like vellit's window for the same document.
// Like an editor, it shows its window first and leaves the cursor at the start, in view, which
// is also the fastest way for the toolkit (tried against filling the view before showing it,
// and against leaving the first layout to the view's idle handlers). --no-blink stops the
// cursor's blinking, as the editor does for a document with a very long line (the toolkit lays
// the cursor's line out anew at each blink); --runs cuts the text into runs of 8192 characters,
// which the toolkit needs to wrap a line wider than it can measure in one piece. --save makes
// Ctrl+S write the text back as a bare editor does (gtk_text_buffer_get_text, then
// g_file_set_contents), the title marked with "*" while the text is modified.
//   bench_bare_window [--font=NAME] [--wrap=char|word] [--charset=SET] [--no-blink] [--runs]
//                     [--save] [FILE]
#include <cstring>
#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <initializer_list>

namespace {

struct Options {
    const char *font = nullptr;
    GtkWrapMode wrap = GTK_WRAP_NONE;
    const char *charset = nullptr;
    bool no_blink = false;
    bool runs = false;
    bool save = false;
    const char *file = nullptr;
};

constexpr gint RUN_CHARS = 8192;

const char *value_of(const char *arg, const char *name) {
    size_t n = strlen(name);
    return strncmp(arg, name, n) == 0 ? arg + n : nullptr;
}

Options parse(int argc, char **argv) {
    Options opts;
    for (int i = 1; i < argc; i++) {
        if (const char *v = value_of(argv[i], "--font="))
            opts.font = v;
        else if (const char *w = value_of(argv[i], "--wrap="))
            opts.wrap = strcmp(w, "char") == 0 ? GTK_WRAP_CHAR : GTK_WRAP_WORD;
        else if (const char *c = value_of(argv[i], "--charset="))
            opts.charset = c;
        else if (strcmp(argv[i], "--no-blink") == 0)
            opts.no_blink = true;
        else if (strcmp(argv[i], "--runs") == 0)
            opts.runs = true;
        else if (strcmp(argv[i], "--save") == 0)
            opts.save = true;
        else
            opts.file = argv[i];
    }
    return opts;
}

void stock_menu(GtkWidget *bar, const char *label, std::initializer_list<const char *> ids) {
    GtkWidget *menu = gtk_menu_new();
    for (const char *id : ids)
        gtk_menu_shell_append(GTK_MENU_SHELL(menu),
                              gtk_image_menu_item_new_from_stock(id, nullptr));
    GtkWidget *item = gtk_menu_item_new_with_mnemonic(label);
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), menu);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), item);
}

GtkWidget *menu_bar() {
    GtkWidget *bar = gtk_menu_bar_new();
    stock_menu(bar, "_File",
               {GTK_STOCK_NEW, GTK_STOCK_OPEN, GTK_STOCK_SAVE, GTK_STOCK_SAVE_AS,
                GTK_STOCK_PRINT_PREVIEW, GTK_STOCK_PRINT, GTK_STOCK_QUIT});
    stock_menu(bar, "_Edit",
               {GTK_STOCK_UNDO, GTK_STOCK_REDO, GTK_STOCK_CUT, GTK_STOCK_COPY, GTK_STOCK_PASTE,
                GTK_STOCK_DELETE});
    stock_menu(bar, "_Search", {GTK_STOCK_FIND, GTK_STOCK_FIND_AND_REPLACE, GTK_STOCK_JUMP_TO});
    stock_menu(bar, "_Options", {GTK_STOCK_SELECT_FONT});
    stock_menu(bar, "_Help", {GTK_STOCK_ABOUT});
    return bar;
}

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

void set_file(GtkWidget *view, const Options &opts) {
    gchar *text = nullptr;
    gsize len = 0;
    if (!g_file_get_contents(opts.file, &text, &len, nullptr))
        return;
    if (opts.charset) {
        gchar *raw = text;
        text = g_convert(raw, gssize(len), "UTF-8", opts.charset, nullptr, &len, nullptr);
        g_free(raw);
    }
    if (!text)
        return;
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    gtk_text_buffer_set_text(buffer, text, gint(len));
    g_free(text);
    if (opts.runs)
        cut_into_runs(buffer);
    // The first lines are laid out at once, and only once.
    GtkTextIter start;
    gtk_text_buffer_get_start_iter(buffer, &start);
    gtk_text_buffer_place_cursor(buffer, &start);
    gtk_text_view_scroll_to_iter(GTK_TEXT_VIEW(view), &start, 0.0, FALSE, 0.0, 0.0);
}

struct Saving {
    GtkWindow *window;
    GtkTextBuffer *buffer;
    const char *file;
};

void cb_modified_changed(GtkTextBuffer *buffer, gpointer data) {
    const Saving *saving = static_cast<const Saving *>(data);
    gchar *name = g_path_get_basename(saving->file);
    gchar *title = g_strconcat(gtk_text_buffer_get_modified(buffer) ? "*" : "", name, nullptr);
    gtk_window_set_title(saving->window, title);
    g_free(title);
    g_free(name);
}

gboolean cb_key_press(GtkWidget *, GdkEventKey *event, gpointer data) {
    if (!(event->state & GDK_CONTROL_MASK) || gdk_keyval_to_lower(event->keyval) != GDK_s)
        return FALSE;
    const Saving *saving = static_cast<const Saving *>(data);
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(saving->buffer, &start, &end);
    gchar *text = gtk_text_buffer_get_text(saving->buffer, &start, &end, FALSE);
    if (g_file_set_contents(saving->file, text, -1, nullptr))
        gtk_text_buffer_set_modified(saving->buffer, FALSE);
    g_free(text);
    return TRUE;
}

void attach_saving(GtkWidget *window, GtkWidget *view, const char *file) {
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    Saving *saving = new Saving{GTK_WINDOW(window), buffer, file};
    gtk_text_buffer_set_modified(buffer, FALSE);
    g_signal_connect(buffer, "modified-changed", G_CALLBACK(cb_modified_changed), saving);
    g_signal_connect(window, "key-press-event", G_CALLBACK(cb_key_press), saving);
}

} // namespace

int main(int argc, char **argv) {
    gtk_init(&argc, &argv);
    const Options opts = parse(argc, argv);
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 600, 400);
    g_signal_connect(window, "delete-event", G_CALLBACK(gtk_main_quit), nullptr);
    GtkWidget *vbox = gtk_vbox_new(FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), vbox);
    gtk_box_pack_start(GTK_BOX(vbox), menu_bar(), FALSE, FALSE, 0);

    GtkWidget *sw = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(sw), GTK_POLICY_AUTOMATIC,
                                   GTK_POLICY_ALWAYS);
    gtk_box_pack_start(GTK_BOX(vbox), sw, TRUE, TRUE, 0);
    GtkWidget *view = gtk_text_view_new();
    gtk_container_add(GTK_CONTAINER(sw), view);
    if (opts.font) {
        PangoFontDescription *font = pango_font_description_from_string(opts.font);
        gtk_widget_modify_font(view, font);
        pango_font_description_free(font);
    }
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), opts.wrap);
    if (opts.no_blink)
        g_object_set(gtk_widget_get_settings(view), "gtk-cursor-blink", FALSE, nullptr);
    gchar *title = opts.file ? g_path_get_basename(opts.file) : g_strdup("(Untitled)");
    gtk_window_set_title(GTK_WINDOW(window), title);
    g_free(title);
    gtk_widget_show_all(window);
    if (opts.file)
        set_file(view, opts);
    if (opts.file && opts.save)
        attach_saving(window, view, opts.file);
    gtk_main();
    return 0;
}
