#include "app/startup.h"

#include "app/gptr.h"
#include "app/menu_items.h"
#include "app/state.h"
#include "app/window.h"
#include "file/charset.h"
#include "file/dnd.h"
#include "file/file.h"
#include "view/cursor.h"
#include "view/font.h"
#include "view/hlight.h"
#include "view/indent.h"
#include "view/undo.h"

#include <cstdio>
#include <sys/select.h>
#include <unistd.h>

namespace {

// Piped text is taken in the locale's set; bytes that are not valid there are read as
// ISO-8859-1, so that none of them is lost.
gchar *convert_stdin_text(const gchar *raw) {
    gchar *text = g_convert(raw, -1, "UTF-8", get_default_charset(), nullptr, nullptr, nullptr);
    if (!text)
        text = g_convert(raw, -1, "UTF-8", "ISO-8859-1", nullptr, nullptr, nullptr);
    return text;
}

void load_stdin() {
    GCharPtr raw(gedit_utils_get_stdin());
    if (!raw)
        return;
    GCharPtr text(convert_stdin_text(raw.get()));
    raw.reset();
    if (!text)
        return;
    GtkTextBuffer *buffer = pub->mw->buffer;
    GtkTextIter start;
    gtk_text_buffer_get_start_iter(buffer, &start);
    gtk_text_buffer_insert(buffer, &start, text.get(), -1);
    gtk_text_buffer_get_start_iter(buffer, &start);
    gtk_text_buffer_place_cursor(buffer, &start);
    gtk_text_buffer_set_modified(buffer, FALSE);
    gtk_text_view_scroll_to_iter(GTK_TEXT_VIEW(pub->mw->view), &start, 0.0, FALSE, 0.0, 0.0);
}

} // namespace

void startup_create_window() {
    pub->mw = create_main_window();
    ConfigValues config = {600, 400, "Monospace 12", 0, 0, 0};
    load_config_file(&config);
    startup_apply_config(&config);
    gtk_widget_show_all(pub->mw->window);
    startup_attach_features();
}

void startup_apply_config(const ConfigValues *values) {
    EditorWindow *mw = pub->mw;
    gtk_window_set_default_size(GTK_WINDOW(mw->window), values->width, values->height);
    set_text_font_by_name(mw->view, values->fontname.c_str());
    menu_check_item_set_active("/Options/Word Wrap", values->wordwrap);
    menu_check_item_set_active("/Options/Line Numbers", values->linenumbers);
    indent_refresh_tab_width(mw->view);
    menu_check_item_set_active("/Options/Auto Indent", values->autoindent);
}

void startup_attach_features() {
    EditorWindow *mw = pub->mw;
    hlight_init(mw->buffer);
    undo_init(mw->view, menu_get_item("/Edit/Undo"), menu_get_item("/Edit/Redo"));
    dnd_init(mw->view);
}

void startup_load_document() {
    if (pub->fi->path)
        file_open_real(pub->mw->view, pub->fi);
    else
        load_stdin();
}

void startup_jump_to_line(gint line) {
    GtkTextBuffer *buffer = pub->mw->buffer;
    GtkTextIter iter;
    gtk_text_buffer_get_iter_at_line(buffer, &iter, line - 1);
    gtk_text_buffer_place_cursor(buffer, &iter);
    scroll_to_cursor(buffer, 0.25);
}

gchar *gedit_utils_get_stdin() {
    fd_set rfds;
    FD_ZERO(&rfds);
    FD_SET(STDIN_FILENO, &rfds);
    struct timeval tv = {0, 100000};
    if (select(STDIN_FILENO + 1, &rfds, nullptr, nullptr, &tv) != 1)
        return nullptr;

    constexpr gsize chunk = 1024;
    GCharPtr tmp_buf(static_cast<gchar *>(g_try_malloc0(chunk + 1)));
    g_return_val_if_fail(tmp_buf != nullptr, nullptr);

    GStringPtr text(g_string_new(nullptr));
    while (!feof(stdin)) {
        gsize n = fread(tmp_buf.get(), 1, chunk, stdin);
        tmp_buf.get()[n] = '\0';
        g_string_append(text.get(), tmp_buf.get());
        if (ferror(stdin))
            return nullptr;
    }
    fclose(stdin);
    return g_string_free(text.release(), FALSE);
}
