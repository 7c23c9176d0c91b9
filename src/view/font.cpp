#include "view/font.h"

void set_text_font_by_name(GtkWidget *, const gchar *) {}
gchar *get_font_name_from_widget(GtkWidget *) {
    return g_strdup("Monospace 12");
}
void change_text_font_by_selector(GtkWidget *) {}
void on_option_font() {}
