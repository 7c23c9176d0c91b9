#include "view/indent.h"

void on_option_auto_indent() {}
void indent_set_state(gint) {}
gint indent_get_state() {
    return 0;
}
void indent_real(GtkWidget *) {}
gint get_current_tab_width() {
    return 8;
}
void indent_set_default_tab_width(gint) {}
void indent_refresh_tab_width(GtkWidget *) {}
void indent_toggle_tab_width(GtkWidget *) {}
void indent_multi_line_indent(GtkTextBuffer *) {}
void indent_multi_line_unindent(GtkTextBuffer *) {}
gchar *compute_indentation(GtkTextBuffer *, GtkTextIter *, gint) {
    return nullptr;
}
