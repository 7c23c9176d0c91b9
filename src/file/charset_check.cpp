// SPDX-License-Identifier: GPL-2.0-or-later
// A second look at the character set that detection named, by what the text it gives holds.
#include "file/charset_check.h"

#include "base/gptr.h"
#include "file/charset.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>

namespace {

// Scripts as the check tells them apart. Common and inherited characters (digits, punctuation,
// combining marks) belong to none.
enum Group : unsigned {
    NONE = 0,
    LATIN = 1u << 0,
    GREEK = 1u << 1,
    CYRILLIC = 1u << 2,
    ARABIC = 1u << 3,
    HEBREW = 1u << 4,
    THAI = 1u << 5,
    GEORGIAN = 1u << 6,
    HAN = 1u << 7,
    KANA = 1u << 8,
    HANGUL = 1u << 9,
    BOPOMOFO = 1u << 10,
    OTHER = 1u << 11,
};

constexpr unsigned EAST_ASIAN = HAN | KANA | HANGUL | BOPOMOFO;

// What text in the languages of a row is made of.
struct RowTraits {
    unsigned groups; // the scripts it writes; ASCII letters are in every row
    bool spaced;     // words stand between spaces, so a symbol glued to letters is odd
    bool vietnamese; // Latin letters are Vietnamese ones, one tone to a syllable
};

constexpr RowTraits LATIN_ROW{LATIN, true, false};
constexpr RowTraits CYRILLIC_ROW{CYRILLIC, true, false};
constexpr RowTraits CHINESE{HAN | BOPOMOFO, false, false};

// By code: 0 to 3 and 10 Latin, 4 to 6 Cyrillic, 7 Arabic, 8 Greek, 9 Hebrew, 11 to 13
// Chinese, 14 Japanese, 15 Korean, 16 Vietnamese, 17 Thai, 18 Georgian.
constexpr RowTraits row_traits[CHARSET_CODE_COUNT] = {
    LATIN_ROW,
    LATIN_ROW,
    LATIN_ROW,
    LATIN_ROW,
    CYRILLIC_ROW,
    CYRILLIC_ROW,
    CYRILLIC_ROW,
    {ARABIC, true, false},
    {GREEK, true, false},
    {HEBREW, true, false},
    LATIN_ROW,
    CHINESE,
    CHINESE,
    CHINESE,
    {HAN | KANA, false, false},
    {HANGUL | HAN, false, false},
    {LATIN, true, true},
    {THAI, false, false},
    {GEORGIAN, true, false},
};

// The small non-ASCII letters of each language of the Latin rows 1, 2, 3 and 10, by the prefix
// of the locale value that names it.
struct Language {
    const char *prefix;
    const char *letters;
};

constexpr Language LANGUAGES[] = {
    {"cs", "áčďéěíňóřšťúůýž"},
    {"hr", "čćđšž"},
    {"hu", "áéíóöőúüű"},
    {"pl", "ąćęłńóśźż"},
    {"ro", "ăâîșțşţ"},
    {"sk", "áäčďéíĺľňóôŕšťúýž"},
    {"sl", "čšž"},
    {"sq", "çë"},
    {"sr", "čćđšž"},
    {"uz", ""},
    {"eo", "ĉĝĥĵŝŭ"},
    {"mt", "àèìòùċġħż"},
    {"et", "äõöüšž"},
    {"lt", "ąčęėįšųūž"},
    {"lv", "āčēģīķļņšūž"},
    {"mi", "āēīōū"},
    {"az", "çəğıöşü"},
    {"tr", "âçğıîöşûü"},
};

// The letters of the locale's own language, or null when it lists none.
const char *letters_of_language(const gchar *value) {
    if (!value)
        return nullptr;
    for (const Language &l : LANGUAGES)
        if (strncmp(value, l.prefix, strlen(l.prefix)) == 0)
            return l.letters;
    return nullptr;
}

// The letters of all languages of code's row, or null when the row lists none: any Latin
// letter is then one of its languages'.
const char *letters_of_row(gint code) {
    static const auto rows = [] {
        std::array<std::string, CHARSET_CODE_COUNT> letters;
        for (const Language &l : LANGUAGES)
            letters[size_t(charset_code_for_locale(l.prefix))] += l.letters;
        return letters;
    }();
    return rows[size_t(code)].empty() ? nullptr : rows[size_t(code)].c_str();
}

Group group_of(gunichar c) {
    switch (g_unichar_get_script(c)) {
    case G_UNICODE_SCRIPT_COMMON:
    case G_UNICODE_SCRIPT_INHERITED:
        return NONE;
    case G_UNICODE_SCRIPT_LATIN:
        return LATIN;
    case G_UNICODE_SCRIPT_GREEK:
        return GREEK;
    case G_UNICODE_SCRIPT_CYRILLIC:
        return CYRILLIC;
    case G_UNICODE_SCRIPT_ARABIC:
        return ARABIC;
    case G_UNICODE_SCRIPT_HEBREW:
        return HEBREW;
    case G_UNICODE_SCRIPT_THAI:
        return THAI;
    case G_UNICODE_SCRIPT_GEORGIAN:
        return GEORGIAN;
    case G_UNICODE_SCRIPT_HAN:
        return HAN;
    case G_UNICODE_SCRIPT_HIRAGANA:
    case G_UNICODE_SCRIPT_KATAKANA:
        return KANA;
    case G_UNICODE_SCRIPT_HANGUL:
        return HANGUL;
    case G_UNICODE_SCRIPT_BOPOMOFO:
        return BOPOMOFO;
    default:
        return OTHER;
    }
}

bool is_letter(gunichar c) {
    return g_unichar_isalpha(c) || g_unichar_ismark(c);
}

bool is_space_byte(guchar b) {
    return b == ' ' || (b >= '\t' && b <= '\r');
}

// Code points no text holds: control characters other than white space, unassigned,
// private and surrogate code points, noncharacters, and the converters' replacement.
bool never_in_text(gunichar c) {
    if (c < 0x20 || c == 0x7F)
        return !is_space_byte(guchar(c));
    if (c < 0x80)
        return false;
    if (c == 0xFFFD || (c & 0xFFFE) == 0xFFFE || (c >= 0xFDD0 && c <= 0xFDEF))
        return true;
    switch (g_unichar_type(c)) {
    case G_UNICODE_CONTROL:
    case G_UNICODE_UNASSIGNED:
    case G_UNICODE_PRIVATE_USE:
    case G_UNICODE_SURROGATE:
        return true;
    default:
        return false;
    }
}

constexpr gunichar RIGHT_QUOTE = 0x2019;

// Punctuation that stands inside words: apostrophes, middle dots, the Hebrew geresh and
// gershayim, the acute accent typed as an apostrophe.
bool word_punctuation(gunichar c) {
    return c == RIGHT_QUOTE || c == 0x00B4 || c == 0x00B7 || c == 0x2027 || c == 0x05F3 ||
           c == 0x05F4;
}

// A symbol or punctuation mark in a row whose words stand between spaces.
bool odd_symbol(gunichar c, GUnicodeType type, bool letter_before, bool letter_after) {
    if (word_punctuation(c))
        return c == RIGHT_QUOTE && !letter_before && letter_after; // it closes, never opens
    if (type == G_UNICODE_DASH_PUNCTUATION || type == G_UNICODE_CONNECT_PUNCTUATION || c == 0x00B0)
        return false;
    if (letter_before && letter_after)
        return true;
    // Quotes and brackets open and close words; signs, accents and these two marks do not.
    bool sign = type == G_UNICODE_MATH_SYMBOL || type == G_UNICODE_CURRENCY_SYMBOL ||
                type == G_UNICODE_MODIFIER_SYMBOL || c == 0x00B6 || c == 0x00A7;
    if (letter_after)
        return sign || type == G_UNICODE_OTHER_SYMBOL; // "©", "®" and "™" follow words only
    return letter_before && sign;
}

constexpr gunichar TONES[] = {0x0300, 0x0301, 0x0303, 0x0309, 0x0323};

bool is_tone(gunichar c) {
    return std::find(std::begin(TONES), std::end(TONES), c) != std::end(TONES);
}

bool is_modifier(gunichar c) {
    return c == 0x0302 || c == 0x0306 || c == 0x031B; // circumflex, breve, horn
}

// A small non-ASCII letter of Vietnamese: đ, or a vowel with a circumflex, breve or horn, a
// tone, or both.
bool vietnamese_letter(gunichar c) {
    if (c == 0x0111)
        return true;
    gunichar parts[G_UNICHAR_MAX_DECOMPOSITION_LENGTH];
    gsize n = g_unichar_fully_decompose(c, FALSE, parts, G_N_ELEMENTS(parts));
    if (n < 2 || parts[0] >= 0x80 || !strchr("aeiouy", int(parts[0])))
        return false;
    int tones = 0;
    for (gsize i = 1; i < n; i++) {
        if (is_tone(parts[i]))
            tones++;
        else if (!is_modifier(parts[i]))
            return false;
    }
    return tones <= 1;
}

// The locale a text is judged for: its row and the letters of its languages.
struct Judge {
    const RowTraits &row;
    const char *row_letters; // null: any Latin letter
    const char *own;         // the locale's own language's; null: it lists none
};

// What a character is to text of the locale.
enum class Verdict { FINE, FOREIGN, ODD };

bool listed(gunichar c, const char *letters) {
    for (const gchar *p = letters; *p; p = g_utf8_next_char(p))
        if (g_utf8_get_char(p) == c)
            return true;
    return false;
}

Verdict latin_letter(gunichar c, const Judge &judge) {
    const RowTraits &row = judge.row;
    gunichar small = g_unichar_tolower(c);
    if (small < 0x80)
        return Verdict::FINE;
    if (row.vietnamese)
        return vietnamese_letter(small) ? Verdict::FINE : Verdict::ODD;
    if (!judge.row_letters)
        return Verdict::FINE;
    if (!listed(small, judge.row_letters))
        return Verdict::ODD;
    return !judge.own || listed(small, judge.own) ? Verdict::FINE : Verdict::FOREIGN;
}

// Letters of two scripts in one word, but for East Asian ones among each other or with Latin
// ones ("Tシャツ", "A型").
bool mixes(Group a, Group b) {
    if (a == NONE || b == NONE || a == b)
        return false;
    const unsigned both = a | b;
    return !(both & EAST_ASIAN) || (both & ~(EAST_ASIAN | LATIN));
}

bool foreign_script(Group group, const RowTraits &row) {
    return group == OTHER || (group != LATIN && group != NONE && !(row.groups & group));
}

Verdict letter(gunichar c, gunichar before, const Judge &judge) {
    Group group = group_of(c);
    if (foreign_script(group, judge.row))
        return Verdict::ODD;
    if (g_unichar_isupper(c) && g_unichar_islower(before))
        return Verdict::ODD;
    if (g_unichar_isalpha(before) && mixes(group_of(before), group))
        return Verdict::ODD;
    return group == LATIN ? latin_letter(c, judge) : Verdict::FINE;
}

bool odd_mark(gunichar c, gunichar before, const RowTraits &row) {
    return foreign_script(group_of(c), row) || !is_letter(before);
}

bool odd_other(gunichar c, gunichar before, gunichar after, const RowTraits &row) {
    GUnicodeType type = g_unichar_type(c);
    switch (type) {
    case G_UNICODE_NON_SPACING_MARK:
    case G_UNICODE_SPACING_MARK:
    case G_UNICODE_ENCLOSING_MARK:
        return odd_mark(c, before, row);
    case G_UNICODE_LETTER_NUMBER:
    case G_UNICODE_OTHER_NUMBER: // "m²" but not "¹is"
        return row.spaced && is_letter(after);
    case G_UNICODE_DECIMAL_NUMBER:
    case G_UNICODE_FORMAT:
    case G_UNICODE_SPACE_SEPARATOR:
    case G_UNICODE_LINE_SEPARATOR:
    case G_UNICODE_PARAGRAPH_SEPARATOR:
        return false;
    default:
        return row.spaced && odd_symbol(c, type, is_letter(before), is_letter(after));
    }
}

Verdict judge_char(gunichar c, gunichar before, gunichar after, const Judge &judge) {
    if (never_in_text(c) || c == 0x00A4) // the sign that stands for a missing currency sign
        return Verdict::ODD;
    if (c < 0x80)
        return Verdict::FINE;
    if (g_unichar_isalpha(c))
        return letter(c, before, judge);
    return odd_other(c, before, after, judge.row) ? Verdict::ODD : Verdict::FINE;
}

std::vector<gunichar> chars_of(const gchar *text, gsize len) {
    std::vector<gunichar> chars;
    const gchar *end = text + len;
    for (const gchar *p = text; p < end; p = g_utf8_next_char(p))
        chars.push_back(g_utf8_get_char(p));
    return chars;
}

// A Vietnamese syllable as its letters come: it carries one tone at most, and where a vowel
// has a circumflex, breve or horn, the tone stands on such a vowel.
struct Syllable {
    int tones = 0;
    bool modified = false;      // a vowel has a modifier
    bool last_modified = false; // the letter before has one
    bool tone_on_plain = false; // a tone stands on a vowel without one

    void add(gunichar c) {
        gunichar parts[G_UNICHAR_MAX_DECOMPOSITION_LENGTH];
        gsize n =
            g_unichar_fully_decompose(g_unichar_tolower(c), FALSE, parts, G_N_ELEMENTS(parts));
        bool tone = std::any_of(parts, parts + n, is_tone);
        bool modifier = std::any_of(parts, parts + n, is_modifier);
        if (n == 1 && tone) { // a combining tone belongs to the letter before it
            modifier = last_modified;
        } else {
            last_modified = modifier;
        }
        tones += tone;
        modified = modified || modifier;
        tone_on_plain = tone_on_plain || (tone && !modifier);
    }
    bool misspelt() const { return tones > 1 || (modified && tone_on_plain); }
};

// Words that Vietnamese does not spell so.
gsize misspelt_syllables(const std::vector<gunichar> &chars) {
    gsize words = 0;
    Syllable syllable;
    for (gunichar c : chars) {
        if (is_letter(c)) {
            syllable.add(c);
            continue;
        }
        words += syllable.misspelt();
        syllable = Syllable();
    }
    return words + syllable.misspelt();
}

// How much of the bytes the check reads: a few kB, taken from the first 256 kB.
constexpr gsize SAMPLE_LIMIT = 8 << 10;
constexpr gsize SCAN_LIMIT = 256 << 10;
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

// The answers the check leaves alone: valid UTF-8, a set that escapes name, and the locale's
// own set where the row does not hold it (named because the locale does not use UTF-8).
bool keeps_its_answer(const gchar *detected, const CharsetLocale &locale) {
    if (same_set(detected, "UTF-8") || g_ascii_strncasecmp(detected, "ISO-2022", 8) == 0)
        return true;
    return same_set(detected, locale.charset) && !in_row(detected, locale.code);
}

// A sample that every set of code's row, and detected when given, reads from a character's
// start: pieces cut anywhere in single-byte sets, the start of the text in others.
std::string sample_of(const gchar *bytes, gsize len, const gchar *detected, gint code) {
    if (multi_byte_row(code) || (detected && !in_row(detected, code)))
        return sample_start(bytes, len);
    return sample_words(reinterpret_cast<const guchar *>(bytes), len);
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
        s.found = charset_check_judge(text.data(), text.size(), locale);
    }
    return s;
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

CharsetOddities charset_check_judge(const gchar *text, gsize len, const CharsetLocale &locale) {
    g_return_val_if_fail(text != nullptr || len == 0, CharsetOddities());
    g_return_val_if_fail(locale.code >= 0 && locale.code < CHARSET_CODE_COUNT, CharsetOddities());
    const Judge judge{row_traits[locale.code], letters_of_row(locale.code),
                      letters_of_language(locale.value)};
    const std::vector<gunichar> chars = chars_of(text, len);
    CharsetOddities found;
    for (gsize i = 0; i < chars.size(); i++) {
        gunichar before = i > 0 ? chars[i - 1] : '\n';
        gunichar after = i + 1 < chars.size() ? chars[i + 1] : '\n';
        Verdict v = judge_char(chars[i], before, after, judge);
        found.odd += v == Verdict::ODD;
        found.foreign += v == Verdict::FOREIGN;
    }
    if (judge.row.vietnamese)
        found.odd += misspelt_syllables(chars);
    return found;
}

const gchar *charset_check_choose(const gchar *bytes, gsize len, const gchar *detected,
                                  const CharsetLocale &locale) {
    g_return_val_if_fail(bytes != nullptr || len == 0, detected);
    g_return_val_if_fail(locale.code >= 0 && locale.code < CHARSET_CODE_COUNT, detected);
    if (keeps_its_answer(detected, locale))
        return detected;
    const std::string sample = sample_of(bytes, len, detected, locale.code);
    Score best = score(sample, detected, locale);
    const gchar *choice = detected;
    for (const gchar *set : row_sets(locale.code)) {
        if (best.clean())
            break;
        if (same_set(set, detected))
            continue;
        Score s = score(sample, set, locale);
        if (s < best) {
            best = s;
            choice = set;
        }
    }
    return choice;
}

std::vector<const gchar *> charset_check_fallbacks(const gchar *bytes, gsize len,
                                                   const gchar *failed,
                                                   const CharsetLocale &locale) {
    std::vector<const gchar *> sets;
    g_return_val_if_fail(bytes != nullptr || len == 0, sets);
    g_return_val_if_fail(locale.code >= 0 && locale.code < CHARSET_CODE_COUNT, sets);
    const std::string sample = sample_of(bytes, len, nullptr, locale.code);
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

const gchar *charset_check_unmarked_utf16(const gchar *bytes, gsize len) {
    g_return_val_if_fail(bytes != nullptr || len == 0, nullptr);
    if (len < 4 || len % 2)
        return nullptr;
    const guchar *p = reinterpret_cast<const guchar *>(bytes);
    const gsize n = std::min<gsize>(len, 4 << 10);
    gsize even = 0, odd = 0, i = 0;
    for (; i < n && (p[i] || p[i + 1]); i += 2) { // U+0000 ends the text
        even += !p[i];
        odd += !p[i + 1];
    }
    const gsize most = std::max(even, odd), least = std::min(even, odd);
    if (most < 2 || most < 3 * least)
        return nullptr;
    const gchar *set = odd > even ? "UTF-16LE" : "UTF-16BE";
    std::string text;
    if (!read_sample(std::string(bytes, i), set, text))
        return nullptr;
    for (gunichar c : chars_of(text.data(), text.size()))
        if (never_in_text(c))
            return nullptr;
    return set;
}
