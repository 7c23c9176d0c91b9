#include "app/commands.h"

#include "app/config.h"
#include "app/state.h"
#include "view/undo.h"

gint check_text_modification() {
    return 0;
}
void on_file_new() {}
void on_file_open() {}
gint on_file_save() {
    return -1;
}
gint on_file_save_as() {
    return -1;
}
void on_file_close() {}
gboolean on_file_quit(GtkWidget *, GdkEvent *, gpointer) {
    if (check_text_modification() != 0)
        return TRUE;
    save_config_file();
    gtk_main_quit();
    return FALSE;
}
void on_edit_undo() {
    undo_undo(pub->mw->buffer);
}
void on_edit_redo() {
    undo_redo(pub->mw->buffer);
}
void on_edit_cut() {}
void on_edit_copy() {}
void on_edit_paste() {}
void on_edit_delete() {}
void on_edit_select_all() {}
void on_option_always_on_top() {}
void on_help_about() {}
