// SPDX-License-Identifier: GPL-2.0-or-later
// The languages of the locales: what their text is made of, and the sets their files come in.
#include "file/charset_lang.h"

#include "file/charset.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstring>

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

// The small letters of each language beyond ASCII, by the prefix of the locale value that
// names it, and the sets outside its row that its files come in, most used first. A null Latin
// list lists nothing (any Latin letter of the row passes); an empty one lists no letter beyond
// ASCII. A Cyrillic list for a language of a Latin row lets its text be Cyrillic too.
struct Language {
    const char *prefix;
    const char *latin;
    const char *cyrillic;
    const gchar *sets[4];
};

constexpr Language LANGUAGES[] = {
    // Code 0: the Western languages, and Kazakh, whose locales match no row. Where DOS pages
    // read a text alike, the one its DOS used first comes first.
    {"ca", "àçèéíïòóúüªº", nullptr, {}},
    {"da", "æøåé", nullptr, {"CP865"}},
    {"de", "äöüß", nullptr, {"CP437"}},
    {"en", "", nullptr, {"CP437"}},
    {"es", "áéíñóúüªº", nullptr, {}},
    {"fi", "äöåšž", nullptr, {}},
    {"fr_CA", "àâæçéèêëîïôœùûüÿ", nullptr, {"CP863", "CP850"}},
    {"fr", "àâæçéèêëîïôœùûüÿ", nullptr, {"CP850", "CP863"}},
    {"ga", "áéíóú", nullptr, {}},
    {"gl", "áéíñóúüªº", nullptr, {}},
    {"is", "áæéíóöúýðþ", nullptr, {"CP861"}},
    {"it", "àèéìíîòóùúªº", nullptr, {}},
    {"nb", "æøåéèêóòô", nullptr, {"CP865"}},
    {"nl", "áäéèëïóöüƒ", nullptr, {}},
    {"nn", "æøåéèêóòô", nullptr, {"CP865"}},
    {"no", "æøåéèêóòô", nullptr, {"CP865"}},
    {"pt_BR", "áâãàçéêíóôõúªº", nullptr, {"CP850", "CP860"}},
    {"pt", "áâãàçéêíóôõúªº", nullptr, {"CP860"}},
    {"sv", "åäöé", nullptr, {}},
    {"kk", nullptr, "абвгдеёжзийклмнопрстуфхцчшщъыьэюяәғқңөұүһі", {"PT154", "RK1048"}},
    // Code 1
    {"cs", "áčďéěíňóřšťúůýž", nullptr, {}},
    {"hr", "čćđšž", nullptr, {}},
    {"hu", "áéíóöőúüű", nullptr, {}},
    {"pl", "ąćęłńóśźż", nullptr, {}},
    {"ro", "ăâîșțşţ", nullptr, {}},
    {"sk", "áäčďéíĺľňóôŕšťúýž", nullptr, {}},
    {"sl", "čšž", nullptr, {}},
    {"sq", "çë", nullptr, {}},
    {"sr",
     "čćđšž",
     "абвгдђежзијклљмнњопрстћуфхцчџш",
     {"CP1251", "ISO-8859-5", "MAC-CYRILLIC", "IBM855"}},
    {"uz", "", "абвгдеёжзийклмнопрстуфхцчшъэюяўқғҳ", {}},
    // Codes 2 and 3
    {"eo", "ĉĝĥĵŝŭ", nullptr, {}},
    {"mt", "àèìòùċġħż", nullptr, {}},
    {"et", "äõöüšž", nullptr, {}},
    {"lt", "ąčęėįšųūž", nullptr, {}},
    {"lv", "āčēģīķļņšūž", nullptr, {}},
    {"mi", "āēīōū", nullptr, {}},
    // Codes 4, 5 and 6
    {"be", nullptr, "абвгдеёжзійклмнопрстуўфхцчшыьэюя", {}},
    {"bg", nullptr, "абвгдежзийклмнопрстуфхцчшщъьюяѝ", {}},
    {"ky", nullptr, "абвгдеёжзийклмнопрстуфхцчшщъыьэюяңөү", {}},
    {"mk", nullptr, "абвгдѓежзѕијклљмнњопрстќуфхцчџш", {}},
    {"mn", nullptr, "абвгдеёжзийклмнопрстуфхцчшщъыьэюяөү", {}},
    {"ru", nullptr, "абвгдеёжзийклмнопрстуфхцчшщъыьэюя", {}},
    {"tt", nullptr, "абвгдеёжзийклмнопрстуфхцчшщъыьэюяәөүҗңһ", {}},
    {"uk", nullptr, "абвгґдеєжзиіїйклмнопрстуфхцчшщьюя", {}},
    {"tg", nullptr, "абвгғдеёжзиӣйкқлмнопрстуӯфхҳчҷшъэюя", {}},
    // Code 10
    {"az", "çəğıöşü", nullptr, {}},
    {"tr", "âçğıîöşûü", nullptr, {}},
};

// The sets outside each row that files of any of its languages come in, after the language's
// own.
constexpr const gchar *ROW_OTHER_SETS[CHARSET_CODE_COUNT][4] = {
    {"CP850", "CP437", "MACINTOSH"},
    {"IBM852", "MAC-CENTRALEUROPE"},
    {},
    {"CP775"},
    {"IBM866", "MAC-CYRILLIC", "IBM855"},
    {"CP1125", "MACUKRAINIAN", "IBM866", "MAC-CYRILLIC"},
    {},
    {},
    {"CP737", "CP869"},
    {"CP862"},
    {"CP857"},
};

// Small letters by code point, up to the end of the Cyrillic block: every listed one is below.
constexpr gunichar LISTED_END = 0x0530;
using Letters = std::bitset<LISTED_END>;

Letters letters_of(const char *list) {
    Letters letters;
    for (const gchar *p = list ? list : ""; *p; p = g_utf8_next_char(p))
        if (const gunichar c = g_utf8_get_char(p); c < LISTED_END)
            letters.set(c);
    return letters;
}

// The lists as sets, made once: each language's, the Latin letters of each row's languages,
// and the Cyrillic letters of all languages, which share them across the rows: one that none
// of them writes is odd, another language's only foreign.
struct Tables {
    std::array<Letters, G_N_ELEMENTS(LANGUAGES)> latin, cyrillic;
    std::array<Letters, CHARSET_CODE_COUNT> row_latin;
    Letters all_cyrillic;
};

const Tables &tables() {
    static const Tables t = [] {
        Tables made;
        for (gsize i = 0; i < G_N_ELEMENTS(LANGUAGES); i++) {
            made.latin[i] = letters_of(LANGUAGES[i].latin);
            made.cyrillic[i] = letters_of(LANGUAGES[i].cyrillic);
            made.row_latin[size_t(charset_code_for_locale(LANGUAGES[i].prefix))] |= made.latin[i];
            made.all_cyrillic |= made.cyrillic[i];
        }
        return made;
    }();
    return t;
}

// The index of the locale's own language in LANGUAGES, or -1.
int language_of(const gchar *value) {
    if (!value)
        return -1;
    for (gsize i = 0; i < G_N_ELEMENTS(LANGUAGES); i++)
        if (strncmp(value, LANGUAGES[i].prefix, strlen(LANGUAGES[i].prefix)) == 0)
            return int(i);
    return -1;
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

// The locale a text is judged for: its row, the scripts it writes, and the letters of its
// languages (null: any letter of the script).
struct Judge {
    const RowTraits &row;
    unsigned groups;             // the row's scripts and those of the own language
    const Letters *row_latin;    // of all languages of the row
    const Letters *own_latin;    // of the locale's own language
    const Letters *row_cyrillic; // of all Cyrillic languages
    const Letters *own_cyrillic;
};

// What a character is to text of the locale.
enum class Verdict { FINE, FOREIGN, ODD };

bool listed(gunichar c, const Letters &letters) {
    return c < LISTED_END && letters.test(c);
}

Verdict listed_letter(gunichar small, const Letters *row_letters, const Letters *own) {
    if (!row_letters)
        return Verdict::FINE;
    if (!listed(small, *row_letters))
        return Verdict::ODD;
    return !own || listed(small, *own) ? Verdict::FINE : Verdict::FOREIGN;
}

Verdict latin_letter(gunichar c, const Judge &judge) {
    gunichar small = g_unichar_tolower(c);
    if (small < 0x80)
        return Verdict::FINE;
    if (judge.row.vietnamese)
        return vietnamese_letter(small) ? Verdict::FINE : Verdict::ODD;
    return listed_letter(small, judge.row_latin, judge.own_latin);
}

// Letters of two scripts in one word, but for East Asian ones among each other or with Latin
// ones ("Tシャツ", "A型").
bool mixes(Group a, Group b) {
    if (a == NONE || b == NONE || a == b)
        return false;
    const unsigned both = a | b;
    return !(both & EAST_ASIAN) || (both & ~(EAST_ASIAN | LATIN));
}

bool foreign_script(Group group, unsigned groups) {
    return group == OTHER || (group != LATIN && group != NONE && !(groups & group));
}

Verdict letter(gunichar c, gunichar before, const Judge &judge) {
    Group group = group_of(c);
    if (foreign_script(group, judge.groups))
        return Verdict::ODD;
    if (g_unichar_isupper(c) && g_unichar_islower(before))
        return Verdict::ODD;
    if (g_unichar_isalpha(before) && mixes(group_of(before), group))
        return Verdict::ODD;
    if (group == CYRILLIC)
        return listed_letter(g_unichar_tolower(c), judge.row_cyrillic, judge.own_cyrillic);
    return group == LATIN ? latin_letter(c, judge) : Verdict::FINE;
}

bool odd_mark(gunichar c, gunichar before, unsigned groups) {
    return foreign_script(group_of(c), groups) || !is_letter(before);
}

bool odd_other(gunichar c, gunichar before, gunichar after, const Judge &judge) {
    const RowTraits &row = judge.row;
    GUnicodeType type = g_unichar_type(c);
    switch (type) {
    case G_UNICODE_NON_SPACING_MARK:
    case G_UNICODE_SPACING_MARK:
    case G_UNICODE_ENCLOSING_MARK:
        return odd_mark(c, before, judge.groups);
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
    if (charset_lang_never_in_text(c))
        return Verdict::ODD;
    if (c < 0x80)
        return Verdict::FINE;
    if (g_unichar_isalpha(c))
        return letter(c, before, judge);
    return odd_other(c, before, after, judge) ? Verdict::ODD : Verdict::FINE;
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

Judge judge_for(const CharsetLocale &locale) {
    const Tables &t = tables();
    const int own = language_of(locale.value);
    const Language *language = own >= 0 ? &LANGUAGES[own] : nullptr;
    const RowTraits &traits = row_traits[locale.code];
    const Letters &row_latin = t.row_latin[size_t(locale.code)];
    return {traits,
            traits.groups | (language && language->cyrillic ? CYRILLIC : NONE),
            row_latin.any() ? &row_latin : nullptr,
            language && language->latin ? &t.latin[size_t(own)] : nullptr,
            &t.all_cyrillic,
            language && language->cyrillic ? &t.cyrillic[size_t(own)] : nullptr};
}

} // namespace

bool charset_lang_never_in_text(gunichar c) {
    if (c < 0x20 || c == 0x7F)
        return !(c == ' ' || (c >= '\t' && c <= '\r'));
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

CharsetOddities charset_lang_judge(const gchar *text, gsize len, const CharsetLocale &locale) {
    g_return_val_if_fail(text != nullptr || len == 0, CharsetOddities());
    g_return_val_if_fail(locale.code >= 0 && locale.code < CHARSET_CODE_COUNT, CharsetOddities());
    const Judge judge = judge_for(locale);
    const std::vector<gunichar> chars = chars_of(text, len);
    CharsetOddities found;
    for (gsize i = 0; i < chars.size(); i++) {
        gunichar before = i > 0 ? chars[i - 1] : '\n';
        gunichar after = i + 1 < chars.size() ? chars[i + 1] : '\n';
        Verdict v = judge_char(chars[i], before, after, judge);
        found.odd += v == Verdict::ODD;
        found.foreign += v == Verdict::FOREIGN;
        found.broken += charset_lang_never_in_text(chars[i]);
        found.high += chars[i] >= 0x80;
        found.letters += chars[i] >= 0x80 && is_letter(chars[i]) && v == Verdict::FINE;
    }
    if (judge.row.vietnamese)
        found.odd += misspelt_syllables(chars);
    return found;
}

std::vector<const gchar *> charset_lang_other_sets(const CharsetLocale &locale) {
    std::vector<const gchar *> sets;
    g_return_val_if_fail(locale.code >= 0 && locale.code < CHARSET_CODE_COUNT, sets);
    const gchar *const *row = get_encoding_items(locale.code);
    auto add = [&](const gchar *set) {
        for (int slot = 0; slot < 3; slot++)
            if (row[slot] && g_ascii_strcasecmp(row[slot], set) == 0)
                return;
        for (const gchar *s : sets)
            if (g_ascii_strcasecmp(s, set) == 0)
                return;
        sets.push_back(set);
    };
    if (const int own = language_of(locale.value); own >= 0)
        for (const gchar *set : LANGUAGES[own].sets)
            if (set)
                add(set);
    for (const gchar *set : ROW_OTHER_SETS[locale.code])
        if (set)
            add(set);
    return sets;
}
