// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/option_commands.h"

#include "base/menu_items.h"
#include "base/state.h"
#include "view/font.h"
#include "view/indent.h"
#include "view/linenum.h"
#include "view/longline.h"

// The toggles look up their menu item by its path at each call and pass on its check state, so no
// copy of the setting is kept here that could drift from the menu.
void on_option_font() {
    change_text_font_by_selector(pub->mw->view);
}

void on_option_word_wrap() {
    const gboolean active = menu_check_item_get_active("/Options/Word Wrap");
    longline_apply_wrap(pub->mw->view, active);
}

void on_option_line_numbers() {
    show_line_numbers(pub->mw->view, menu_check_item_get_active("/Options/Line Numbers"));
}

void on_option_auto_indent() {
    indent_set_state(menu_check_item_get_active("/Options/Auto Indent"));
}
