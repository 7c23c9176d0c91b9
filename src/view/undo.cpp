#include "view/undo.h"

void undo_init(GtkWidget *, GtkWidget *, GtkWidget *) {}
void undo_clear_all(GtkTextBuffer *) {}
void undo_reset_modified_step(GtkTextBuffer *) {}
void undo_set_sequency(gboolean) {}
void undo_set_sequency_reserve() {}
void undo_undo(GtkTextBuffer *) {}
void undo_redo(GtkTextBuffer *) {}
gint undo_undo_real(GtkTextBuffer *) {
    return 0;
}
gint undo_redo_real(GtkTextBuffer *) {
    return 0;
}
