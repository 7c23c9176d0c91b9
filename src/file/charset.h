// SPDX-License-Identifier: GPL-2.0-or-later
// Character-set tables keyed by the locale, and detection of a text's character set.
#pragma once

#include <glib.h>

// Codes 0..18; CHARSET_CODE_UNSET means "not yet derived".
constexpr gint CHARSET_CODE_COUNT = 19;
constexpr gint CHARSET_CODE_UNSET = CHARSET_CODE_COUNT;

// 0..18, derived once from LC_ALL, else LANG.
gint get_encoding_code();
// The locale's row of up to three character sets (slots may be null).
const gchar *const *get_encoding_items(gint code);
// The locale's character set as GLib reports it.
const gchar *get_default_charset();
// The character set of a NUL-terminated text; never null.
const gchar *detect_charset(const gchar *text);

// The code a locale value (LC_ALL, else LANG; null when neither is set) selects.
gint charset_code_for_locale(const gchar *value);

// detect_charset with the encoding code and the locale's set given, not taken from the
// process.
const gchar *charset_detect_with(const gchar *text, gint code, const gchar *locale_charset);
// Whether a NUL-terminated text is well-formed UTF-8, judged as g_utf8_validate does.
gboolean charset_utf8_valid(const gchar *text);
// The same for len bytes of text, zero bytes among them valid; *first_high receives the index of
// its first byte that is not ASCII, len when there is none.
gboolean charset_utf8_check(const gchar *text, gsize len, gsize *first_high);
// Whether charset names UTF-8 ("UTF-8" or "UTF8", in any case).
gboolean charset_names_utf8(const gchar *charset);
// 1 when a set given by hand is none of the locale's set, "UTF-8" and the locale's row.
gint charset_is_forced(const gchar *charset);
// Whether the conversion library can read text in the set name (given by the user).
gboolean charset_supported(const gchar *name);

// The set a UTF-16 or UTF-32 byte order mark at the start of bytes names ("UTF-32LE",
// "UTF-32BE", "UTF-16LE", "UTF-16BE"; the mark itself stays in the text as U+FEFF when read in
// it), or null. Bytes FF FE 00 00 name UTF-32LE; the caller tries UTF-16LE when they do not
// read as such.
const gchar *charset_of_byte_order_mark(const gchar *bytes, gsize len);
// Whether text in charset holds zero bytes (UTF-16, UTF-32, UCS-2 and the like), so that its
// bytes must not be cut at the first zero byte. An unknown set holds none.
gboolean charset_holds_zero_bytes(const gchar *charset);
// len bytes read in the set from as UTF-8 (caller frees; *out_len its length), or null when
// they do not read in it. The converter passes the obsolete five- and six-byte forms from
// "UTF-8" to "UTF-8" through unchanged, and the text buffer refuses them, so what it yields is
// checked too. HZ, which the converter does not know, is read by hand (file/hz.h).
gchar *charset_to_valid_utf8(const gchar *bytes, gsize len, const gchar *from, gsize *out_len);
// len bytes of UTF-8 text written in the set to, as g_convert writes them (caller frees;
// *out_len their length), or null with the converter's error; HZ written by hand.
gchar *charset_from_utf8(const gchar *text, gsize len, const gchar *to, gsize *out_len,
                         GError **error);
