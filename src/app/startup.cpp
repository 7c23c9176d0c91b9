// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/startup.h"

#include "app/disk_watch.h"
#include "app/dnd_commands.h"
#include "app/document.h"
#include "app/piped_input.h"
#include "app/window.h"
#include "base/gptr.h"
#include "base/menu_items.h"
#include "base/state.h"
#include "file/dnd.h"
#include "file/docio.h"
#include "view/cursor.h"
#include "view/font.h"
#include "view/hlight.h"
#include "view/indent.h"
#include "view/undo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct StartupState {
    gint line = 0, column = 0;
};
StartupState startup;

// The line asked for on the command line, in the piped text that has just come.
void jump_in_piped_text() {
    if (startup.line != 0)
        startup_jump_to_line(startup.line, startup.column);
}

// The pipe named on the command line, open for reading without waiting for a writer; -1 for
// a path that names none.
int open_named_pipe(const gchar *path) {
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISFIFO(st.st_mode))
        return -1;
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode))) {
        close(fd);
        return -1;
    }
    return fd;
}

// Window size, font, Word Wrap, Line Numbers, tab stops, Auto Indent.
void apply_config(const ConfigValues *values) {
    EditorWindow *mw = pub->mw;
    gtk_window_set_default_size(GTK_WINDOW(mw->window), values->width, values->height);
    set_text_font_by_name(mw->view, values->fontname.c_str());
    menu_check_item_set_active("/Options/Word Wrap", values->wordwrap);
    menu_check_item_set_active("/Options/Line Numbers", values->linenumbers);
    indent_refresh_tab_width(mw->view);
    menu_check_item_set_active("/Options/Auto Indent", values->autoindent);
}

} // namespace

void startup_create_window() {
    pub->mw = create_main_window();
    ConfigValues config = {600, 400, "Monospace 12", 0, 0, 0};
    load_config_file(&config);
    apply_config(&config);
    // The window is mapped under the document's name, before its text is read.
    set_main_window_title();
    gtk_widget_show_all(pub->mw->window);
    startup_attach_features();
    disk_watch_init(pub->mw->window);
}

void startup_attach_features() {
    EditorWindow *mw = pub->mw;
    hlight_init(mw->view);
    undo_init(mw->view, menu_get_item("/Edit/Undo"), menu_get_item("/Edit/Redo"));
    dnd_init(mw->view, dnd_open_files);
}

void startup_load_document(bool read_stdin, gint line, gint column) {
    startup.line = line;
    startup.column = column;
    // A pipe is read to its end as piped input is, from the main loop: its writer may never
    // come, or never stop. Its text is untitled, as no save could write it back.
    const int pipe = pub->fi->path ? open_named_pipe(pub->fi->path) : -1;
    if (pipe >= 0) {
        GCharPtr name(g_filename_display_name(pub->fi->path));
        document_make_current(document_info_untitled(), DocumentFill::EMPTY);
        piped_input_start(pipe, DOCIO_SIZE_LIMIT, jump_in_piped_text, name.get());
    } else if (pub->fi->path) {
        // A file that cannot be read leaves an untitled document, which no save writes over.
        if (document_open(DocumentInfoPtr(document_info_copy(pub->fi))) != 0)
            document_make_current(document_info_untitled(), DocumentFill::EMPTY);
    } else if (read_stdin) {
        piped_input_start(STDIN_FILENO, DOCIO_SIZE_LIMIT, jump_in_piped_text);
    }
    if (line != 0)
        startup_jump_to_line(line, column);
}

void startup_jump_to_line(gint line, gint column) {
    GtkTextBuffer *buffer = pub->mw->buffer;
    GtkTextIter iter;
    // A line before the first counts from the end, as the toolkit takes a negative one.
    gtk_text_buffer_get_iter_at_line(buffer, &iter, line > 0 ? line - 1 : -1);
    if (column > 1) {
        GtkTextIter end = iter;
        if (!gtk_text_iter_ends_line(&end))
            gtk_text_iter_forward_to_line_end(&end);
        gtk_text_iter_set_line_offset(&iter, MIN(column - 1, gtk_text_iter_get_line_offset(&end)));
    }
    gtk_text_buffer_place_cursor(buffer, &iter);
    scroll_to_cursor(pub->mw->view, 0.25);
}
