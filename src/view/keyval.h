// SPDX-License-Identifier: GPL-2.0-or-later
// The key of the keystroke being handled, kept by the view's key handler for the undo
// recorder's grouping of typed runs.
#pragma once

#include <glib.h>

// The keyval of the key press being handled (plus 0x10000 with Control), 0 for none.
guint get_current_keyval();
void set_current_keyval(guint keyval);
void clear_current_keyval();
