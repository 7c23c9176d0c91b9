// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/search_commands.h"

#include "base/menu_items.h"
#include "base/state.h"
#include "search/jump.h"
#include "search/replace.h"
#include "search/search.h"

namespace {

// Find Next and Find Previous work from the first accepted Find or Replace dialog on.
void run_dialog_and_enable_find_next(DialogMode mode) {
    if (run_dialog_search(pub->mw->view, mode) == GTK_RESPONSE_OK && !menu_find_next_enabled())
        menu_sensitivity_from_search();
}

} // namespace

void on_search_find() {
    run_dialog_and_enable_find_next(DIALOG_FIND);
}

void on_search_find_next() {
    document_search_real(pub->mw->view, SEARCH_NEXT);
}

void on_search_find_previous() {
    document_search_real(pub->mw->view, SEARCH_PREVIOUS);
}

void on_search_replace() {
    run_dialog_and_enable_find_next(DIALOG_REPLACE);
}

void on_search_jump_to() {
    run_dialog_jump_to(pub->mw->view);
}
