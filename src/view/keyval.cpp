// SPDX-License-Identifier: GPL-2.0-or-later
#include "view/keyval.h"

namespace {

// One value for the whole program; it stays until overwritten or cleared to 0.
guint current_keyval = 0;

} // namespace

guint get_current_keyval() {
    return current_keyval;
}

void set_current_keyval(guint keyval) {
    current_keyval = keyval;
}

void clear_current_keyval() {
    current_keyval = 0;
}
