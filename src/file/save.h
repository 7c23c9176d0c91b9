// SPDX-License-Identifier: GPL-2.0-or-later
// Writing the document in the buffer to its file.
#pragma once

#include "base/state.h"

#include <gtk/gtk.h>

// 0 when written, -1 otherwise (the error has been shown).
gint file_save_real(GtkWidget *view, DocumentInfo *fi);
