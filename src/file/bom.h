// SPDX-License-Identifier: GPL-2.0-or-later
// Byte order marks: the bytes at the start of a Unicode file that name its set. A mark is no
// part of the text: reading takes it off, the document remembers it, and a save in the set it
// belongs to writes it first again. UTF-16 and UTF-32 after a mark are read by hand, so that a
// bad unit is shown as U+FFFD and the rest of the text still comes.
#pragma once

#include <glib.h>
#include <string>

// The mark a document's file began with, kept in a char.
constexpr char BOM_NONE = 0;
constexpr char BOM_UTF8 = 1;
constexpr char BOM_UTF16LE = 2;
constexpr char BOM_UTF16BE = 3;
constexpr char BOM_UTF32LE = 4;
constexpr char BOM_UTF32BE = 5;

// The set the mark belongs to ("UTF-8", "UTF-16LE", ...), or null for BOM_NONE and unknown
// codes.
const gchar *bom_charset(char bom);
// The mark of charset (named in any case, with or without hyphens), or BOM_NONE for a set with
// none of its own: "UTF-16" and "UTF-32" leave their mark to the converter.
char bom_of_charset(const gchar *charset);
// bom when a save in charset writes it, else BOM_NONE: a save in another set drops the mark.
char bom_for_save(char bom, const gchar *charset);
// The mark's bytes; empty for BOM_NONE.
std::string bom_bytes(char bom);

// A text read after a mark.
struct BomText {
    char bom = BOM_NONE;
    std::string charset; // the set it was read in
    gsize bad_units = 0; // units that could not be read, each now U+FFFD
};

// When bytes begin with the mark of wanted (of any set when wanted is empty), replaces them by
// their text in UTF-8 without the mark and returns true. UTF-8 is taken only when it is valid
// up to its first zero byte; UTF-16 and UTF-32 are always read, each bad unit as U+FFFD. Bytes
// FF FE 00 00 are UTF-32LE unless most of them do not read so. Otherwise false, bytes
// untouched.
bool bom_decode(std::string &bytes, const std::string &wanted, BomText &out);
// Appends the text of len bytes of UTF-16 or UTF-32 (without a mark) in the form and byte order
// bom names to out, each bad unit (a byte left over at the end, an unpaired surrogate, a value
// past U+10FFFF) as U+FFFD; returns the number of bad units. *units, when given, is the number
// of units read, the bad ones included.
gsize bom_wide_to_utf8(const gchar *bytes, gsize len, char bom, std::string &out,
                       gsize *units = nullptr);
