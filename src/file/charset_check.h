// SPDX-License-Identifier: GPL-2.0-or-later
// A second look at the character set that detection named: the text it gives is judged by what
// text in the languages of the locale's row uses (file/charset_lang.h), and a set of the row
// that reads the bytes better is taken instead; where the row reads them badly, the field's
// detection library and the sets the locale's languages are found in outside the row are asked
// too. Also finds UTF-16 and UTF-32 that carry no byte order mark, and HZ.
#pragma once

#include "file/charset_lang.h"

#include <glib.h>
#include <vector>

// The process's locale, read once.
CharsetLocale charset_check_locale();

// The set to read len bytes (no zero byte among them) in: detected, unless another reads a
// sample of them better (it reads it at all, then with fewer odd characters, then fewer
// foreign letters):
// - a set of the locale's row;
// - where the row's best still reads odd characters, or none reads the sample, the set that
//   the detection library names or one the locale's languages are found in outside the row,
//   when it reads the sample cleanly and clearly better than the row's best;
// - in Western text, ISO-8859-1 or ISO-8859-15 by where the bytes that are ½ ¼ ¾ in one and
//   Œ œ Ÿ in the other stand.
// The locale's own set is kept whenever it reads the sample without control characters or
// unassigned code points, and else gives way only to a reading with clearly fewer of them.
// UTF-8, the stateful ISO-2022 sets and the locale's own set where the row does not hold it
// keep their answer, but for 7-bit text that is HZ as it is written (file/hz.h): Chinese text
// that reads back to the same bytes. The sample is a few kB.
const gchar *charset_check_choose(const gchar *bytes, gsize len, const gchar *detected,
                                  const CharsetLocale &locale);

// How much of a text's start the check samples, and how much it scans for HZ's escapes.
constexpr gsize CHARSET_CHECK_SAMPLE = 8 << 10;
constexpr gsize CHARSET_CHECK_HZ_SCAN = 256 << 10;
// Whether charset_check_choose may read the first len bytes of a text (up to
// CHARSET_CHECK_HZ_SCAN) as HZ: no byte above ASCII in its sample, and an HZ escape. A look
// over a file that decides its set without the check declines such a text.
bool charset_check_may_be_hz(const gchar *bytes, gsize len);

// The sets of the locale's row other than failed that read a sample of the bytes, best first
// (the row's own order among equals): what to try when failed cannot read them.
std::vector<const gchar *> charset_check_fallbacks(const gchar *bytes, gsize len,
                                                   const gchar *failed,
                                                   const CharsetLocale &locale);

// "UTF-32LE", "UTF-32BE", "UTF-16LE" or "UTF-16BE" when bytes without a byte order mark are
// text in that form: a count of whole units, units that are all code points (UTF-32) or zero
// bytes at nearly all odd (LE) or even (BE) positions where they occur (UTF-16), and a start
// that reads as text. Otherwise null. Only the first few kB are looked at: the caller converts
// the whole.
const gchar *charset_check_unmarked_wide(const gchar *bytes, gsize len);
