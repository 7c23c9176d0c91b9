// SPDX-License-Identifier: GPL-2.0-or-later
// A second look at the character set that detection named: the text it gives is judged by what
// text in the languages of the locale's row uses, and a set of the row that reads the bytes
// better is taken instead. Also finds UTF-16 that carries no byte order mark.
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

// The process's locale, read once.
CharsetLocale charset_check_locale();

// What a UTF-8 text holds that text of the locale does not.
struct CharsetOddities {
    // Characters that text in the languages of the locale's row does not use: control
    // characters other than white space, unassigned and private code points, letters of a
    // script the row does not write or that none of its languages uses, a capital after a
    // small letter, a combining mark with no letter before it, a sign or accent standing where
    // letters are (inside a word, or glued to one), and in Vietnamese a syllable of two tones
    // or with its tone off the vowel that carries it.
    gsize odd = 0;
    // Letters that other languages of the row use but the locale's own language does not.
    gsize foreign = 0;
};
CharsetOddities charset_check_judge(const gchar *text, gsize len, const CharsetLocale &locale);

// The set to read len bytes (no zero byte among them) in: detected, unless a set of the
// locale's row reads a sample of them better (it reads it at all, then with fewer odd
// characters, then fewer foreign letters). UTF-8, the stateful ISO-2022 sets and the locale's
// own set where the row does not hold it keep their answer. The sample is a few kB.
const gchar *charset_check_choose(const gchar *bytes, gsize len, const gchar *detected,
                                  const CharsetLocale &locale);

// The sets of the locale's row other than failed that read a sample of the bytes, best first
// (the row's own order among equals): what to try when failed cannot read them.
std::vector<const gchar *> charset_check_fallbacks(const gchar *bytes, gsize len,
                                                   const gchar *failed,
                                                   const CharsetLocale &locale);

// "UTF-16LE" or "UTF-16BE" when bytes without a byte order mark are UTF-16 text of that order:
// an even count, zero bytes at nearly all odd (LE) or even (BE) positions where they occur,
// and a start that reads as text in that order. Otherwise null. Only the first few kB are
// looked at: the caller converts the whole.
const gchar *charset_check_unmarked_utf16(const gchar *bytes, gsize len);
