// The open and save dialog with its character-coding and line-ending menus.
#pragma once

#include "app/state.h"

// mode 1: Open, mode 0: Save As. A new record, or null when cancelled.
DocumentInfoPtr get_fileinfo_from_selector(DocumentInfo *fi, gint mode);

// The character sets behind the coding menu: the locale's, UTF-8, then the locale's row.
struct CharsetTable {
    gint num;
    const gchar *charset[5];
    const gchar *label[5];
};
// Built on the first call and kept for the life of the process.
const CharsetTable *get_charset_table();
