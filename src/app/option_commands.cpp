#include "app/option_commands.h"

#include "app/menu_items.h"
#include "app/state.h"
#include "view/font.h"
#include "view/indent.h"
#include "view/linenum.h"

namespace {

gboolean check_item_active(const gchar *path) {
    return gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(menu_get_item(path)));
}

} // namespace

void on_option_font() {
    change_text_font_by_selector(pub->mw->view);
}

void on_option_word_wrap() {
    const gboolean active = check_item_active("/Options/Word Wrap");
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(pub->mw->view),
                                active ? GTK_WRAP_WORD : GTK_WRAP_NONE);
}

void on_option_line_numbers() {
    show_line_numbers(pub->mw->view, check_item_active("/Options/Line Numbers"));
}

void on_option_auto_indent() {
    indent_set_state(check_item_active("/Options/Auto Indent"));
}
