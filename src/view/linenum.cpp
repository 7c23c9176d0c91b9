#include "view/linenum.h"

void linenum_init(GtkWidget *view) {
    show_line_numbers(view, FALSE);
}
void show_line_numbers(GtkWidget *view, gboolean) {
    gtk_text_view_set_border_window_size(GTK_TEXT_VIEW(view), GTK_TEXT_WINDOW_LEFT, 2);
}
void on_option_line_numbers() {}
