// Character-set tables keyed by the locale, and detection of a text's character set.
#pragma once

#include <glib.h>

// 0..18, derived once from LC_ALL, else LANG.
gint get_encoding_code();
// The locale's row of up to three character sets (slots may be null).
const gchar *const *get_encoding_items(gint code);
// The locale's character set as GLib reports it.
const gchar *get_default_charset();
// The character set of a NUL-terminated text; never null.
const gchar *detect_charset(const gchar *text);
