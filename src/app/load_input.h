// SPDX-License-Identifier: GPL-2.0-or-later
// Which input the main window handles at once while a large text is still going into its
// buffer: what cannot depend on the text not yet in. Keys and clicks near the end of what is
// in, or reaching for the end or the whole text, and drops wait for the whole text.
#pragma once

#include <gtk/gtk.h>

// Whether event may be handled now, for the input hold of a load.
bool load_input_passes(const GdkEvent *event);
