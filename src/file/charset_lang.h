// SPDX-License-Identifier: GPL-2.0-or-later
// The languages of the locales: the scripts and letters their text is made of, by which a
// reading of a file is judged, and the sets outside the locale's row their files come in.
#pragma once

#include <glib.h>
#include <vector>

// The locale a text is judged for: its encoding code, the value of LC_ALL, else LANG (null
// when neither is set), whose language prefix names the locale's own language, and the
// locale's character set.
struct CharsetLocale {
    gint code = 0;
    const gchar *value = nullptr;
    const gchar *charset = nullptr;
};

// What a UTF-8 text holds that text of the locale does not.
struct CharsetOddities {
    // Characters that text in the languages of the locale's row does not use: control
    // characters other than white space, unassigned and private code points, letters of a
    // script the row does not write (but for a script the locale's own language writes) or
    // that none of its languages uses, a capital after a small letter, a combining mark with no
    // letter before it, a sign or accent standing where letters are (inside a word, or glued
    // to one), and in Vietnamese a syllable of two tones or with its tone off the vowel that
    // carries it.
    gsize odd = 0;
    // Of odd: the control characters, unassigned and private code points alone.
    gsize broken = 0;
    // Letters that other languages of the row use but the locale's own language does not.
    gsize foreign = 0;
    // Characters beyond ASCII, and the letters among them that are neither odd nor foreign.
    gsize high = 0;
    gsize letters = 0;
};
CharsetOddities charset_lang_judge(const gchar *text, gsize len, const CharsetLocale &locale);

// Whether no text holds c: a control character other than white space, an unassigned,
// private or surrogate code point, a noncharacter, or the converters' replacement.
bool charset_lang_never_in_text(gunichar c);

// The single-byte sets that no row holds in which files of the locale's languages are found
// (the DOS and Mac pages, Cyrillic sets of a language the row writes in Latin letters), the
// own language's first, most used first; none that the locale's row holds.
std::vector<const gchar *> charset_lang_other_sets(const CharsetLocale &locale);
