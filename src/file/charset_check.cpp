// SPDX-License-Identifier: GPL-2.0-or-later
// A second look at the character set that detection named, by what the text it gives holds.
#include "file/charset_check.h"

#include "base/gptr.h"
#include "file/charset.h"
#include "file/charset_guess.h"
#include "file/hz.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>

namespace {

bool is_space_byte(guchar b) {
    return b == ' ' || (b >= '\t' && b <= '\r');
}

// How much of the bytes the check reads: a few kB, taken from the first 256 kB.
constexpr gsize SAMPLE_LIMIT = CHARSET_CHECK_SAMPLE;
constexpr gsize SCAN_LIMIT = CHARSET_CHECK_HZ_SCAN;
constexpr guint PIECES_PER_BYTE = 3;
constexpr gsize REACH = 32; // bytes a piece reaches on each side of the byte it is for

// Each byte value 0x80 and up, the first few times it occurs, with the word it stands in: a
// few kB that hold every letter of a single-byte text in its context.
std::string sample_words(const guchar *p, gsize len) {
    std::string sample;
    guint pieces[128] = {};
    const gsize end = std::min(len, SCAN_LIMIT);
    gsize i = 0, taken = 0; // taken: where the last piece ended
    while (i < end && sample.size() < SAMPLE_LIMIT) {
        if (p[i] < 0x80 || pieces[p[i] - 0x80] >= PIECES_PER_BYTE) {
            i++;
            continue;
        }
        gsize from = i, to = i + 1;
        while (from > taken && i - from < REACH && !is_space_byte(p[from - 1]))
            from--;
        while (to < len && to - i < REACH && !is_space_byte(p[to]))
            to++;
        for (gsize k = from; k < to; k++)
            pieces[p[k] & 0x7F] += p[k] >= 0x80;
        sample.append(reinterpret_cast<const char *>(p + from), to - from);
        sample += '\n';
        i = taken = to;
    }
    return sample;
}

// The start of a multi-byte text, cut after white space where there is some, since a character
// never ends inside it there.
std::string sample_start(const gchar *bytes, gsize len) {
    gsize n = std::min(len, SAMPLE_LIMIT);
    if (n < len) {
        gsize cut = n;
        while (cut > n / 2 && !is_space_byte(guchar(bytes[cut - 1])))
            cut--;
        if (cut > n / 2)
            n = cut;
    }
    return std::string(bytes, n);
}

bool multi_byte_row(gint code) {
    return code >= 11 && code <= 15;
}

bool same_set(const gchar *a, const gchar *b) {
    return a && b && g_ascii_strcasecmp(a, b) == 0;
}

// The sets of code's row, in the row's order.
std::vector<const gchar *> row_sets(gint code) {
    const gchar *const *items = get_encoding_items(code);
    std::vector<const gchar *> sets;
    for (int slot = 0; slot < 3; slot++)
        if (items[slot])
            sets.push_back(items[slot]);
    return sets;
}

bool in_row(const gchar *charset, gint code) {
    std::vector<const gchar *> sets = row_sets(code);
    return std::any_of(sets.begin(), sets.end(),
                       [&](const gchar *set) { return same_set(set, charset); });
}

bool stateful(const gchar *charset) {
    return g_ascii_strncasecmp(charset, "ISO-2022", 8) == 0;
}

// The answers the check leaves alone: valid UTF-8, a set that escapes name, and the locale's
// own set where the row does not hold it (named because the locale does not use UTF-8).
bool keeps_its_answer(const gchar *detected, const CharsetLocale &locale) {
    if (same_set(detected, "UTF-8") || stateful(detected))
        return true;
    return same_set(detected, locale.charset) && !in_row(detected, locale.code);
}

// What the check reads of the bytes: the word pieces for the single-byte sets, where the
// sets of the row are single-byte ones, and the start for every set.
struct Samples {
    std::string words; // empty: the start serves every set
    std::string start;
    const std::string &of(bool multi_byte) const {
        return multi_byte || words.empty() ? start : words;
    }
};

Samples samples_of(const gchar *bytes, gsize len, const gchar *detected, gint code) {
    Samples s;
    s.start = sample_start(bytes, len);
    if (!multi_byte_row(code) && !(detected && !in_row(detected, code)))
        s.words = sample_words(reinterpret_cast<const guchar *>(bytes), len);
    return s;
}

// The sample read in charset as UTF-8, or false. A character cut at its end is left out.
bool read_sample(const std::string &sample, const gchar *charset, std::string &text) {
    gsize read = 0, written = 0;
    GCharPtr out(g_convert(sample.data(), gssize(sample.size()), "UTF-8", charset, &read, &written,
                           nullptr));
    if (!out || !g_utf8_validate(out.get(), gssize(written), nullptr))
        return false;
    text.assign(out.get(), written);
    return true;
}

// How well a set reads the sample: a set that reads it at all, then fewer odd characters, then
// fewer foreign letters.
struct Score {
    bool unreadable = true;
    CharsetOddities found;
    bool operator<(const Score &o) const {
        return std::tie(unreadable, found.odd, found.foreign) <
               std::tie(o.unreadable, o.found.odd, o.found.foreign);
    }
    bool clean() const { return !unreadable && !found.odd && !found.foreign; }
};

Score score(const std::string &sample, const gchar *charset, const CharsetLocale &locale) {
    Score s;
    std::string text;
    if (read_sample(sample, charset, text)) {
        s.unreadable = false;
        s.found = charset_lang_judge(text.data(), text.size(), locale);
    }
    return s;
}

// A set and how well it reads the sample.
struct Reading {
    const gchar *charset;
    Score score;
};

// The best of the row's sets, starting from detected: the first among equals.
Reading best_of_row(const Samples &samples, const gchar *detected, const CharsetLocale &locale) {
    const std::string &sample = samples.of(false);
    Reading best{detected, score(sample, detected, locale)};
    for (const gchar *set : row_sets(locale.code)) {
        if (best.score.clean())
            break;
        if (same_set(set, detected))
            continue;
        Score s = score(sample, set, locale);
        if (s < best.score)
            best = {set, s};
    }
    return best;
}

// Western text: where the bytes stand that are ½ ¼ ¾ in ISO-8859-1 and Œ œ Ÿ in ISO-8859-15.
// Above 0 when more stand as fractions do (after a digit, or apart from letters), below 0 when
// more stand as ligatures do (before a letter, not after a digit).
int fractions_against_ligatures(const std::string &sample) {
    // Letters in both sets: ASCII ones and 0xC0-0xFF but × and ÷.
    auto letter = [](guchar c) {
        return g_ascii_isalpha(c) || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
    };
    const guchar *p = reinterpret_cast<const guchar *>(sample.data());
    const gsize n = sample.size();
    int votes = 0;
    for (gsize i = 0; i < n; i++) {
        if (p[i] < 0xBC || p[i] > 0xBE)
            continue;
        const guchar before = i > 0 ? p[i - 1] : ' ', after = i + 1 < n ? p[i + 1] : ' ';
        const bool fraction = g_ascii_isdigit(before) || (!letter(before) && !letter(after));
        const bool ligature = !g_ascii_isdigit(before) && letter(after);
        votes += int(fraction && !ligature) - int(ligature && !fraction);
    }
    return votes;
}

// The row's best with ISO-8859-1 and ISO-8859-15 told apart by the bytes only they differ in
// where those stand so; otherwise the row's best as it is.
Reading weigh_western(const Reading &best, const Samples &samples, const CharsetLocale &locale) {
    constexpr const gchar *LATIN1 = "ISO-8859-1", *LATIN9 = "ISO-8859-15";
    if (locale.code != 0 || !(same_set(best.charset, LATIN1) || same_set(best.charset, LATIN9)))
        return best;
    const int votes = fractions_against_ligatures(samples.of(false));
    const gchar *plausible = votes > 0 ? LATIN1 : votes < 0 ? LATIN9 : best.charset;
    if (same_set(plausible, best.charset))
        return best;
    return {plausible, score(samples.of(false), plausible, locale)};
}

// A reading by a set outside the row replaces the row's best only when it reads cleanly (but
// for a rare odd character of a long text, and its letters mostly the own language's), keeps
// most of the row's letters (signs in their place make no odd words), and has at most half the
// odd characters, or as few and at most half the foreign letters.
bool clearly_better(const Score &other, const Score &row) {
    if (other.unreadable || !(other < row))
        return false;
    const CharsetOddities &f = other.found, &r = row.found;
    const bool clean = f.odd * 32 <= f.high && f.foreign * 2 <= f.high &&
                       (row.unreadable || f.letters * 4 + 8 >= r.letters * 3);
    return clean && (row.unreadable || (f.odd < r.odd && f.odd * 2 <= r.odd) ||
                     (f.odd == r.odd && f.foreign * 2 <= r.foreign));
}

// The best reading by a set outside the row: of those the locale's languages are found in,
// then the one the detection library names; among equals the one with more letters of the
// language (a sign alone between spaces is never odd), then the first.
Reading second_opinion(const Samples &samples, const CharsetLocale &locale) {
    Reading best{nullptr, Score()};
    auto consider = [&](const gchar *set, bool multi_byte) {
        if (!set || in_row(set, locale.code) || (best.charset && same_set(set, best.charset)))
            return;
        Score s = score(samples.of(multi_byte), set, locale);
        if (!best.charset || s < best.score ||
            (!(best.score < s) && s.found.letters > best.score.found.letters))
            best = {set, s};
    };
    for (const gchar *set : charset_lang_other_sets(locale))
        consider(set, false);
    // The stateful sets are the rule's to name, and HZ is told by its escapes alone.
    const CharsetGuess guess = charset_guess(samples.start.data(), samples.start.size());
    if (guess.charset && !stateful(guess.charset) && !hz_names(guess.charset))
        consider(guess.charset, guess.multi_byte);
    return best;
}

// Whether a reading replaces that of the locale's own set, which holds control characters or
// unassigned code points: it has clearly fewer of them.
bool replaces_own(const Score &other, const Score &own) {
    if (other.unreadable)
        return false;
    return own.unreadable || (other.found.broken * 2 < own.found.broken && other < own);
}

// 7-bit text that is HZ as it is written (it reads back to the same bytes), judged by its start:
// enough GB2312 characters, most of them common ones and a fair part of the text, in text the
// locale writes, and so named by the detection library too. The conversion reads the rest.
bool is_hz(const gchar *bytes, gsize len, const CharsetLocale &locale) {
    constexpr gsize MIN_CHARS = 4;
    if (!charset_check_may_be_hz(bytes, len))
        return false;
    gsize head = std::min(len, SCAN_LIMIT);
    // A run never holds a line break.
    if (head < len)
        if (const void *lf = memrchr(bytes, '\n', head))
            head = gsize(static_cast<const gchar *>(lf) - bytes) + 1;
    HzText hz;
    if (!hz_to_utf8(bytes, head, hz) || hz.gb_chars < MIN_CHARS || hz.common * 10 < hz.gb_chars * 9)
        return false;
    const gsize ascii = gsize(std::count_if(hz.text.begin(), hz.text.end(), [](char c) {
        return guchar(c) < 0x80 && !is_space_byte(guchar(c));
    }));
    if (hz.gb_chars * 4 < ascii)
        return false;
    gsize judged = std::min(hz.text.size(), SAMPLE_LIMIT);
    while (judged > 0 && judged < hz.text.size() && (guchar(hz.text[judged]) & 0xC0) == 0x80)
        judged--; // to the start of a character
    return !charset_lang_judge(hz.text.data(), judged, locale).odd &&
           hz_names(charset_guess(bytes, std::min(len, SAMPLE_LIMIT)).charset);
}

guint32 unit32(const guchar *u, bool big_endian) {
    return big_endian ? guint32(u[0]) << 24 | guint32(u[1]) << 16 | guint32(u[2]) << 8 | u[3]
                      : guint32(u[3]) << 24 | guint32(u[2]) << 16 | guint32(u[1]) << 8 | u[0];
}

// The units at the start of bytes, up to the first U+0000 or the first 4 kB, when all are code
// points in UTF-32 of that byte order; otherwise 0.
gsize utf32_units(const guchar *p, gsize len, bool big_endian) {
    const gsize n = std::min<gsize>(len, 4 << 10) / 4 * 4;
    gsize units = 0;
    for (gsize i = 0; i < n; i += 4, units++) {
        const guint32 c = unit32(p + i, big_endian);
        if (c == 0)
            break;
        if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
            return 0;
    }
    return units;
}

const gchar *unmarked_utf32(const guchar *p, gsize len) {
    if (len < 8 || len % 4)
        return nullptr;
    const gsize le = utf32_units(p, len, false), be = utf32_units(p, len, true);
    // Units like 00 00 00 00 read in both orders: neither is told.
    if ((le >= 2) == (be >= 2))
        return nullptr;
    return le >= 2 ? "UTF-32LE" : "UTF-32BE";
}

const gchar *unmarked_utf16(const guchar *p, gsize len) {
    if (len < 4 || len % 2)
        return nullptr;
    const gsize n = std::min<gsize>(len, 4 << 10);
    gsize even = 0, odd = 0;
    for (gsize i = 0; i < n && (p[i] || p[i + 1]); i += 2) { // U+0000 ends the text
        even += !p[i];
        odd += !p[i + 1];
    }
    const gsize most = std::max(even, odd), least = std::min(even, odd);
    if (most < 2 || most < 3 * least)
        return nullptr;
    return odd > even ? "UTF-16LE" : "UTF-16BE";
}

// The start of the text, up to U+0000 or the first 4 kB, read in set holds no character that
// no text holds, but for the replacement character that an earlier conversion may have left.
bool reads_as_text(const gchar *bytes, gsize len, const gchar *set, gsize unit) {
    gsize n = std::min<gsize>(len, 4 << 10) / unit * unit;
    for (gsize i = 0; i < n; i += unit)
        if (std::all_of(bytes + i, bytes + i + unit, [](gchar b) { return b == 0; })) {
            n = i;
            break;
        }
    std::string text;
    if (!read_sample(std::string(bytes, n), set, text))
        return false;
    for (const gchar *c = text.c_str(); *c; c = g_utf8_next_char(c))
        if (const gunichar u = g_utf8_get_char(c); u != 0xFFFD && charset_lang_never_in_text(u))
            return false;
    return true;
}

} // namespace

CharsetLocale charset_check_locale() {
    // Read once, as the encoding code is.
    static const char *const value = [] {
        const gchar *v = g_getenv("LC_ALL");
        if (!v)
            v = g_getenv("LANG");
        return v ? g_strdup(v) : nullptr;
    }();
    return {get_encoding_code(), value, get_default_charset()};
}

const gchar *charset_check_choose(const gchar *bytes, gsize len, const gchar *detected,
                                  const CharsetLocale &locale) {
    g_return_val_if_fail(bytes != nullptr || len == 0, detected);
    g_return_val_if_fail(locale.code >= 0 && locale.code < CHARSET_CODE_COUNT, detected);
    // The rule names the locale's set for 7-bit text without escapes.
    if (same_set(detected, locale.charset) && is_hz(bytes, len, locale))
        return HZ_CHARSET;
    if (keeps_its_answer(detected, locale))
        return detected;
    const Samples samples = samples_of(bytes, len, detected, locale.code);
    const bool own = same_set(detected, locale.charset);
    const Score own_score = own ? score(samples.of(false), detected, locale) : Score();
    if (own && !own_score.unreadable && !own_score.found.broken)
        return detected;
    Reading best = weigh_western(best_of_row(samples, detected, locale), samples, locale);
    if (!best.score.clean()) {
        const Reading other = second_opinion(samples, locale);
        if (other.charset && clearly_better(other.score, best.score))
            best = other;
    }
    return !own || replaces_own(best.score, own_score) ? best.charset : detected;
}

std::vector<const gchar *> charset_check_fallbacks(const gchar *bytes, gsize len,
                                                   const gchar *failed,
                                                   const CharsetLocale &locale) {
    std::vector<const gchar *> sets;
    g_return_val_if_fail(bytes != nullptr || len == 0, sets);
    g_return_val_if_fail(locale.code >= 0 && locale.code < CHARSET_CODE_COUNT, sets);
    const Samples samples = samples_of(bytes, len, nullptr, locale.code);
    const std::string &sample = samples.of(multi_byte_row(locale.code));
    std::vector<std::pair<Score, const gchar *>> ranked;
    for (const gchar *set : row_sets(locale.code)) {
        if (same_set(set, failed))
            continue;
        Score s = score(sample, set, locale);
        if (!s.unreadable)
            ranked.emplace_back(s, set);
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &r : ranked)
        sets.push_back(r.second);
    return sets;
}

const gchar *charset_check_unmarked_wide(const gchar *bytes, gsize len) {
    g_return_val_if_fail(bytes != nullptr || len == 0, nullptr);
    const guchar *p = reinterpret_cast<const guchar *>(bytes);
    // Every other unit of UTF-16 text read as UTF-32 would be a control character.
    const gchar *set = unmarked_utf32(p, len);
    if (set && reads_as_text(bytes, len, set, 4))
        return set;
    set = unmarked_utf16(p, len);
    return set && reads_as_text(bytes, len, set, 2) ? set : nullptr;
}

bool charset_check_may_be_hz(const gchar *bytes, gsize len) {
    const auto high = [](gchar c) { return guchar(c) >= 0x80; };
    return !std::any_of(bytes, bytes + std::min(len, SAMPLE_LIMIT), high) &&
           memmem(bytes, std::min(len, SCAN_LIMIT), "~{", 2);
}
