// SPDX-License-Identifier: GPL-2.0-or-later
// The character codings the user picks from, in the Open and Save As dialogs and in File ->
// Reload As: the locale's set, UTF-8, the sets of the locale's row, and Other Codeset, which
// asks for any set by name.
#pragma once

#include "base/gptr.h"

#include <gtk/gtk.h>

// The listed sets: the locale's, UTF-8, then the locale's row.
struct CharsetTable {
    gint num;
    const gchar *charset[5];
    const gchar *label[5];
};
// Built on the first call and kept for the life of the process.
const CharsetTable *get_charset_table();
// The first entry naming charset without regard to case, or the number of entries.
gint coding_list_find(const gchar *charset);
// The label of the Other Codeset item, showing charset when one is given.
GCharPtr coding_list_other_label(const gchar *charset);
// Asks for a set by name over parent, the entry starting with initial when given: the name
// typed when the conversion library knows it; null when cancelled, or after telling that it
// does not.
GCharPtr run_dialog_other_codeset(GtkWidget *parent, const gchar *initial);
