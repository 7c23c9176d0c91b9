#include "app/option_commands.h"

#include "app/menu_items.h"
#include "app/state.h"
#include "view/font.h"
#include "view/indent.h"
#include "view/linenum.h"

void on_option_font() {
    change_text_font_by_selector(pub->mw->view);
}

void on_option_word_wrap() {
    const gboolean active = menu_check_item_get_active("/Options/Word Wrap");
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(pub->mw->view),
                                active ? GTK_WRAP_WORD : GTK_WRAP_NONE);
}

void on_option_line_numbers() {
    show_line_numbers(pub->mw->view, menu_check_item_get_active("/Options/Line Numbers"));
}

void on_option_auto_indent() {
    indent_set_state(menu_check_item_get_active("/Options/Auto Indent"));
}
