// Line-ending styles: detection, normalisation to LF, and conversion back for saving.
#pragma once

#include <glib.h>

gint detect_line_ending(const gchar *text);
// Rewrites text in place: CR LF and lone CR become LF.
void convert_line_ending_to_lf(gchar *text);
// For LINEEND_CR in place; for LINEEND_CR_LF *text is replaced by a new string.
void convert_line_ending(gchar **text, gint lineend);
