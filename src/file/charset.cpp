// SPDX-License-Identifier: GPL-2.0-or-later
// Character-set tables keyed by the locale, and detection of a text's character set.
#include "file/charset.h"

#include "base/gptr.h"
#include "file/hz.h"
#include "file/parts.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Slot 1 is the row's base set and fallback, slot 2 the alternative, slot 3 the Windows page.
constexpr const gchar *encoding_table[CHARSET_CODE_COUNT][3] = {
    {"ISO-8859-1", "ISO-8859-15", "CP1252"},
    {"ISO-8859-2", "ISO-8859-16", "CP1250"},
    {"ISO-8859-3", nullptr, nullptr},
    {"ISO-8859-4", "ISO-8859-13", "CP1257"},
    {"ISO-8859-5", "KOI8-R", "CP1251"},
    {"ISO-8859-5", "KOI8-U", "CP1251"},
    {"ISO-8859-5", "KOI8-T", "CP1251"},
    {"ISO-8859-6", nullptr, "CP1256"},
    {"ISO-8859-7", nullptr, "CP1253"},
    {"ISO-8859-8", nullptr, "CP1255"},
    {"ISO-8859-9", nullptr, "CP1254"},
    {"GB2312", "GB18030", "CP936"},
    {"BIG5", "EUC-TW", "CP950"},
    {"BIG5", "BIG5-HKSCS", "CP950"},
    {"ISO-2022-JP", "EUC-JP", "CP932"},
    {"ISO-2022-KR", "EUC-KR", "CP949"},
    {nullptr, "VISCII", "CP1258"},
    {nullptr, "TIS-620", "CP874"},
    {nullptr, "GEORGIAN-PS", nullptr},
};

// The longest row has ten prefixes. Shorter rows are filled up with null, which code_of_prefix
// skips.
constexpr int MAX_PREFIXES = 10;

// Row i holds the language prefixes of code i + 1, tried in order.
constexpr const gchar *language_table[CHARSET_CODE_COUNT - 1][MAX_PREFIXES] = {
    {"cs", "hr", "hu", "pl", "ro", "sk", "sl", "sq", "sr", "uz"},
    {"eo", "mt"},
    {"et", "lt", "lv", "mi"},
    {"be", "bg", "ky", "mk", "mn", "ru", "tt"},
    {"uk"},
    {"tg"},
    {"ar", "fa", "ur"},
    {"el"},
    {"he", "yi"},
    {"az", "tr"},
    {"zh_CN"},
    {"zh_TW"},
    {"zh_HK"},
    {"ja"},
    {"ko"},
    {"vi"},
    {"th"},
    {"ka"},
};

// CHARSET_CODE_UNSET is 19, one past the last code, so it can never be mistaken for a row of the
// tables.
struct CharsetState {
    gint code = CHARSET_CODE_UNSET;
};
CharsetState state;

// The text as bytes with its length; at() gives the terminator's 0 at len.
struct Bytes {
    const guchar *p;
    gsize len;
    // The 0 past the end lets the detectors look at a trail byte without a bounds check: a lead
    // byte that ends the text has trail 0.
    guint at(gsize i) const { return i < len ? p[i] : 0; }
};

// Both ends belong to the range.
bool in(guint c, guint lo, guint hi) {
    return c >= lo && c <= hi;
}

constexpr uint64_t HIGH_BITS = 0x8080808080808080ull;

// Index of the first byte >= 0x80 in [i, len), or len.
gsize skip_ascii(const guchar *p, gsize i, gsize len) {
    // Eight bytes at a time. With the first high byte at offset 2, a little-endian word has its
    // lowest marked bit at 23, and 23 >> 3 gives 2 again.
    while (i + 8 <= len) {
        uint64_t word;
        // Copied, not read through a cast pointer, because p + i need not be aligned for a 64-bit
        // word.
        memcpy(&word, p + i, 8);
        // The first byte with its high bit set: the lowest such bit on a little-endian
        // machine, the highest on a big-endian one.
        if (const uint64_t high = word & HIGH_BITS)
            return G_BYTE_ORDER == G_LITTLE_ENDIAN ? i + gsize(__builtin_ctzll(high) >> 3)
                                                   : i + gsize(__builtin_clzll(high) >> 3);
        i += 8;
    }
    // The last bytes, fewer than eight, one by one.
    while (i < len && p[i] < 0x80)
        i++;
    return i;
}

bool is_cont(guint c) {
    return (c & 0xC0) == 0x80;
}

// Validates [from, to) of b, which starts a character; *first_high receives the index of its
// first byte >= 0x80 (to when none). The forms refused are those GLib refuses: overlong forms,
// surrogates, values past U+10FFFF.
bool utf8_check_range(Bytes b, gsize from, gsize to, gsize *first_high) {
    const guchar *p = b.p;
    // The bound is the end of the range, not of the text: a character that runs past it counts as
    // cut off and makes the range invalid.
    const gsize len = to;
    gsize i = skip_ascii(p, from, len);
    *first_high = i;
    while (i < len) {
        guint c = p[i];
        if (c < 0x80) {
            i = skip_ascii(p, i + 1, len);
        } else if (c < 0xE0) {
            // Below 0xC2 lie the continuation bytes 0x80-0xBF, which cannot start a character, and
            // 0xC0 and 0xC1, which could only start overlong forms.
            if (c < 0xC2 || i + 1 >= len || !is_cont(p[i + 1]))
                return false;
            i += 2;
        } else if (c < 0xF0) {
            // The second byte has a narrower range after two leads: E0 80-9F would be overlong
            // (below U+0800), and ED A0-BF would be a surrogate (ED A0 80 is U+D800).
            guint lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
            if (i + 2 >= len || !in(p[i + 1], lo, hi) || !is_cont(p[i + 2]))
                return false;
            i += 3;
        } else {
            // F0 80-8F would be overlong (below U+10000). F4 8F BF BF is U+10FFFF, so a higher
            // second byte after F4, or a higher lead, is past the last code point.
            guint lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
            if (c > 0xF4 || i + 3 >= len || !in(p[i + 1], lo, hi) || !is_cont(p[i + 2]) ||
                !is_cont(p[i + 3]))
                return false;
            i += 4;
        }
    }
    return true;
}

// A text of this many bytes is checked in one piece in a few milliseconds.
constexpr gsize CHECK_PART_FROM = gsize(4) << 20;

// Validates b; *first_high receives the index of the first byte >= 0x80 (len when none). A
// large text is checked part by part side by side, each part starting where a character
// does: no valid character runs over two parts, and a part that starts inside an invalid
// sequence is found invalid, as the whole text is.
bool utf8_check(Bytes b, gsize *first_high) {
    const gsize count = parts_count(b.len, CHECK_PART_FROM);
    if (count == 1)
        return utf8_check_range(b, 0, b.len, first_high);
    // One entry more than there are parts: the last stays b.len, so that part i is always
    // [starts[i], starts[i + 1]).
    std::vector<gsize> starts(count + 1, b.len);
    for (gsize i = 0; i < count; i++) {
        // The division rounds down and the last part takes the rest: 10 bytes in 3 parts start at
        // 0, 3 and 6, and the last has 4 bytes.
        gsize start = i * (b.len / count);
        // A character has at most three continuation bytes.
        for (int back = 0; back < 3 && start > 0 && is_cont(b.p[start]); back++)
            start--;
        // Stepping back must not pass the start of the part before, or that part's range would run
        // backwards.
        starts[i] = MAX(start, i > 0 ? starts[i - 1] : 0);
    }
    std::vector<gsize> highs(count);
    // Elements of char, not bool: the parts write their results side by side, and a vector<bool>
    // packs neighbouring entries into shared words, where such writes would clash.
    std::vector<char> valid(count);
    parts_run(count, [&](gsize i) {
        valid[i] = utf8_check_range(b, starts[i], starts[i + 1], &highs[i]);
    });
    *first_high = b.len;
    // A part without high bytes reports its own end. The first part that reports less holds the
    // first high byte of the whole text, and the loop stops there.
    for (gsize i = 0; i < count && *first_high == b.len; i++)
        if (highs[i] < starts[i + 1])
            *first_high = highs[i];
    return std::find(valid.begin(), valid.end(), false) == valid.end();
}

// Step through ESC sequences of valid UTF-8 text, from the first ESC on.
const gchar *scan_iso2022(Bytes b, gsize i, const gchar *locale_charset) {
    // Set by ESC $ @ or ESC $ B. It does not end the scan, since a later sequence may still name
    // ISO-2022-JP-2 or a high byte UTF-8.
    bool jp = false;
    while (i < b.len) {
        guint c = b.p[i];
        if (c >= 0x80)
            return "UTF-8";
        if (c != 0x1B) {
            i++;
            continue;
        }
        // Only sequences that begin ESC $ tell the sets apart. Others, such as ESC ( B, the return
        // to ASCII, are stepped over.
        if (b.at(i + 1) != 0x24) {
            i += 2;
            continue;
        }
        guint x = b.at(i + 2);
        if (x == 0x40 || x == 0x42) {
            jp = true;
            i += 3;
        } else if (x == 0x41) {
            return "ISO-2022-JP-2";
        } else if (x == 0x28) {
            // ESC $ ( C and ESC $ ( D select the Korean set and the supplementary Japanese one,
            // which plain ISO-2022-JP does not have.
            guint y = b.at(i + 3);
            if (y == 0x43 || y == 0x44)
                return "ISO-2022-JP-2";
            break;
        } else if (x == 0x29) {
            if (b.at(i + 3) == 0x43)
                return "ISO-2022-KR";
            break;
        } else {
            // An unknown or cut-off sequence ends the scan, and what was seen before it decides.
            break;
        }
    }
    return jp ? "ISO-2022-JP" : locale_charset;
}

// Compares how many bytes fall in 0xC0-0xCF, 0xD0-0xDF and 0xE0-0xFF. The word "привет" is DF E0
// D8 D2 D5 E2 in ISO-8859-5, so mid is 4 against 2; in CP1251 its six bytes are all 0xE0 or above.
// Without a majority the row's own KOI8 set is the answer.
const gchar *detect_cyrillic(Bytes b, const gchar *const *row) {
    gsize low = 0, mid = 0, high = 0;
    // Bytes 0x80-0x9F are control characters in ISO-8859-5, so a single one rules that set out.
    bool c1 = false;
    for (gsize i = 0; i < b.len; i++) {
        guint c = b.p[i];
        low += in(c, 0xC0, 0xCF);
        mid += in(c, 0xD0, 0xDF);
        high += c >= 0xE0;
        c1 = c1 || in(c, 0x80, 0x9F);
    }
    if (!c1 && mid > low + high)
        return "ISO-8859-5";
    if (high > low + mid)
        return "CP1251";
    return row[1];
}

// Trail bytes that neither GB2312 nor Big5 uses: the digits are the second byte of GB18030's
// four-byte form.
bool gb_trail(guint t) {
    return in(t, 0x30, 0x39) || in(t, 0x80, 0xA0);
}

// Walks the text in pairs. A pair that only GB18030 can hold returns at once; one that looks like
// Big5 is only remembered, as a later pair may still overrule it. So A4 40 makes the result BIG5,
// but a following A4 30 returns GB18030. Pairs with both bytes from 0xA1 up say nothing, and the
// row's base set stays.
const gchar *detect_chinese(Bytes b, const gchar *const *row) {
    const gchar *result = row[0];
    gsize i = 0;
    while (i < b.len) {
        guint c = b.p[i];
        guint t = b.at(i + 1);
        if (c <= 0x80) {
            i++;
            continue;
        }
        if (in(c, 0x81, 0x87))
            return "GB18030";
        bool big5_lead = in(c, 0xA1, 0xC6) || in(c, 0xC9, 0xF9);
        if (big5_lead && in(t, 0x40, 0x7E))
            result = "BIG5";
        else if (gb_trail(t))
            return "GB18030";
        i += 2;
    }
    return result;
}

// Returns at the first pair that only one of EUC-JP and CP932 can hold. Pairs possible in both are
// stepped over, and a text of nothing else is EUC-JP.
const gchar *detect_japanese(Bytes b) {
    gsize i = 0;
    while (i < b.len) {
        guint c = b.p[i];
        guint t = b.at(i + 1);
        if (c <= 0x80 || c == 0xA0) {
            i++;
            continue;
        }
        // In EUC-JP 0x8E introduces a half-width katakana, whose byte is 0xA1-0xDF. The trails
        // tested here lie outside that range but are valid in CP932.
        if (c == 0x8E) {
            if (in(t, 0x40, 0xA0) || in(t, 0xE0, 0xFC))
                return "CP932";
        } else if (c == 0x8F || in(c, 0xE0, 0xEF)) {
            if (in(t, 0x40, 0xA0))
                return "CP932";
            // CP932 trail bytes end at 0xFC.
            if (t >= 0xFD)
                return "EUC-JP";
        } else if (in(c, 0x81, 0x9F)) {
            // 0x8E and 0x8F were taken above, so these leads exist in CP932 alone.
            return "CP932";
        } else if (in(c, 0xA1, 0xDF)) {
            // A byte 0xA1-0xDF is a whole half-width katakana in CP932, so ASCII or the end of the
            // text (t is 0) may follow it. In EUC-JP it is a lead that needs a trail from 0xA1 up.
            if (t <= 0x9F)
                return "CP932";
            if (t >= 0xFD)
                return "EUC-JP";
        } else {
            return "EUC-JP";
        }
        i += 2;
    }
    return "EUC-JP";
}

// The gaps between CP949's trail ranges 0x41-0x5A, 0x61-0x7A and 0x81-0xFE.
bool korean_gap(guint t) {
    return in(t, 0x5B, 0x60) || in(t, 0x7B, 0x80);
}

// low_only searches just the first six entries, the ones below 0xA1, so the table must keep its
// ascending order.
bool korean_trail(guint t, bool low_only) {
    constexpr guchar full[] = {0x52, 0x72, 0x92, 0x9E, 0x9F, 0xA0, 0xB2, 0xBE,
                               0xBF, 0xC0, 0xD2, 0xDE, 0xDF, 0xE0, 0xF2, 0xFE};
    const gsize n = low_only ? 6 : sizeof full;
    for (gsize k = 0; k < n; k++)
        if (full[k] == t)
            return true;
    return false;
}

// What the pairs seen so far suggest. It is carried through the whole text, since the same pair is
// judged differently after an earlier one.
struct KoreanHints {
    bool extended = false;
    bool johab = false;
};

// The shared tail of the 0x84-0xA0 and 0xA1-0xC6 leads; null means "turned extended on".
const gchar *korean_wansung_lead(guint t, bool low_only, KoreanHints &h) {
    // Once johab is set, this function answers CP949 for every trail byte; before that, a trail in
    // a gap means CP1361.
    if (korean_gap(t))
        return h.johab ? "CP949" : "CP1361";
    if (korean_trail(t, low_only) || h.johab)
        return "CP949";
    h.extended = true;
    return nullptr;
}

const gchar *detect_korean(Bytes b) {
    KoreanHints h;
    gsize i = 0;
    while (i < b.len) {
        guint c = b.p[i];
        guint t = b.at(i + 1);
        const gchar *result = nullptr;
        if (c <= 0x80) {
            i++;
            continue;
        }
        if (in(c, 0x81, 0x83))
            return "CP949";
        // A null result means that the pair does not settle the set. Leads 0xA1-0xC6 with a trail
        // from 0xA1 up are ordinary EUC-KR, such as B0 A1, and leave the hints alone. Leads
        // 0xD4-0xD7 return CP949 after an extended pair and otherwise set johab. The remaining
        // leads tell only by a trail of 0xA0 or less.
        if (in(c, 0x84, 0xA0))
            result = korean_wansung_lead(t, false, h);
        else if (in(c, 0xA1, 0xC6))
            result = t >= 0xA1 ? nullptr : korean_wansung_lead(t, true, h);
        else if (in(c, 0xD4, 0xD7))
            result = h.extended ? "CP949" : (h.johab = true, nullptr);
        else if (t <= 0xA0)
            result = "CP1361";
        if (result)
            return result;
        i += 2;
    }
    return h.extended ? "CP949" : "EUC-KR";
}

// A locale that does not use UTF-8 has its own set taken unexamined. Otherwise the row decides:
// for code 0, a byte 0x93 gives CP1252, and text without bytes 0x80-0x9F gives ISO-8859-15.
const gchar *detect_single_byte(Bytes b, const gchar *const *row, const gchar *locale_charset) {
    if (strcmp(locale_charset, "UTF-8") != 0)
        return locale_charset;
    bool c1 = false;
    for (gsize i = 0; i < b.len && !c1; i++)
        c1 = in(b.p[i], 0x80, 0x9F);
    const gchar *slot = c1 ? row[2] : row[1];
    // Rows may lack the chosen slot; the base set then stands in. It is null only for codes 16 to
    // 18, which charset_detect_with answers before coming here.
    return slot ? slot : row[0];
}

// The first matching row wins, and its index plus one is the code: "cs_CZ.UTF-8" matches row 0 and
// gives 1. A language in no row, and a value like "POSIX", gives 0, the Western row.
gint code_of_prefix(const gchar *value) {
    for (gint row = 0; row < CHARSET_CODE_COUNT - 1; row++)
        for (const gchar *prefix : language_table[row])
            if (prefix && strncmp(value, prefix, strlen(prefix)) == 0)
                return row + 1;
    return 0;
}

} // namespace

gint charset_code_for_locale(const gchar *value) {
    // Too short for a language prefix: "C" and the empty string end here.
    if (!value || strlen(value) < 2)
        return 0;
    return code_of_prefix(value);
}

gint get_encoding_code() {
    // Kept after the first call, so a later change of the environment has no effect.
    if (state.code == CHARSET_CODE_UNSET) {
        // Only an unset LC_ALL lets LANG decide; an empty one selects code 0.
        const gchar *value = g_getenv("LC_ALL");
        if (!value)
            value = g_getenv("LANG");
        state.code = charset_code_for_locale(value);
    }
    return state.code;
}

const gchar *const *get_encoding_items(gint code) {
    // A code out of range is logged and gets row 0, so callers receive a row in any case. Rows are
    // static and must not be freed.
    g_return_val_if_fail(code >= 0 && code < CHARSET_CODE_COUNT, encoding_table[0]);
    return encoding_table[code];
}

const gchar *get_default_charset() {
    const gchar *charset = nullptr;
    // The string belongs to GLib and must not be freed.
    g_get_charset(&charset);
    return charset;
}

gboolean charset_utf8_valid(const gchar *text) {
    g_return_val_if_fail(text != nullptr, FALSE);
    gsize first_high;
    return utf8_check({reinterpret_cast<const guchar *>(text), strlen(text)}, &first_high);
}

gboolean charset_names_utf8(const gchar *charset) {
    g_return_val_if_fail(charset != nullptr, FALSE);
    return g_ascii_strcasecmp(charset, "UTF-8") == 0 || g_ascii_strcasecmp(charset, "UTF8") == 0;
}

gboolean charset_utf8_check(const gchar *text, gsize len, gsize *first_high) {
    // A null text is accepted only together with a length of 0.
    g_return_val_if_fail((text != nullptr || len == 0) && first_high != nullptr, FALSE);
    return utf8_check({reinterpret_cast<const guchar *>(text), len}, first_high);
}

const gchar *charset_detect_with(const gchar *text, gint code, const gchar *locale_charset) {
    g_return_val_if_fail(text != nullptr && locale_charset != nullptr, locale_charset);
    g_return_val_if_fail(code >= 0 && code < CHARSET_CODE_COUNT, locale_charset);
    Bytes b{reinterpret_cast<const guchar *>(text), strlen(text)};
    gsize first_high;
    // UTF-8 is tested before the row is looked at, so valid UTF-8 is never given to the locale's
    // detectors.
    if (utf8_check(b, &first_high)) {
        // Only the ASCII start is searched: an ESC after the first high byte does not matter, as
        // the text is then UTF-8 already.
        const void *esc = memchr(b.p, 0x1B, first_high);
        if (esc)
            return scan_iso2022(b, static_cast<const guchar *>(esc) - b.p, locale_charset);
        return first_high < b.len ? "UTF-8" : locale_charset;
    }
    const gchar *const *row = encoding_table[code];
    // The case numbers are row indexes of encoding_table and must change along with it. Rows 16 to
    // 18 have no base set, and their slot 2 is the answer without a look at the bytes.
    switch (code) {
    case 4:
    case 5:
    case 6:
        return detect_cyrillic(b, row);
    case 11:
    case 12:
    case 13:
        return detect_chinese(b, row);
    case 14:
        return detect_japanese(b);
    case 15:
        return detect_korean(b);
    case 16:
    case 17:
    case 18:
        return row[1];
    default:
        return detect_single_byte(b, row, locale_charset);
    }
}

const gchar *detect_charset(const gchar *text) {
    return charset_detect_with(text, get_encoding_code(), get_default_charset());
}

gboolean charset_supported(const gchar *name) {
    // HZ is asked for first because the converter does not know it and would make it look
    // unsupported.
    if (hz_names(name))
        return TRUE;
    GCharPtr test(g_convert("TEST", 4, "UTF-8", name, nullptr, nullptr, nullptr));
    return test != nullptr;
}

gint charset_is_forced(const gchar *charset) {
    g_return_val_if_fail(charset != nullptr, 0);
    if (g_ascii_strcasecmp(charset, get_default_charset()) == 0 ||
        g_ascii_strcasecmp(charset, "UTF-8") == 0)
        return 0;
    const gchar *const *items = get_encoding_items(get_encoding_code());
    for (int i = 0; i < 3; i++)
        if (items[i] && g_ascii_strcasecmp(charset, items[i]) == 0)
            return 0;
    return 1;
}

const gchar *charset_of_byte_order_mark(const gchar *bytes, gsize len) {
    g_return_val_if_fail(bytes != nullptr || len == 0, nullptr);
    struct Mark {
        const char *bytes;
        // Stored because the marks hold zero bytes, at which strlen would stop.
        gsize len;
        const gchar *charset;
    };
    // The UTF-32LE mark begins with the UTF-16LE one: the longer is tried first.
    static constexpr Mark marks[] = {
        {"\xFF\xFE\0\0", 4, "UTF-32LE"},
        {"\0\0\xFE\xFF", 4, "UTF-32BE"},
        {"\xFF\xFE", 2, "UTF-16LE"},
        {"\xFE\xFF", 2, "UTF-16BE"},
    };
    for (const Mark &m : marks)
        if (len >= m.len && memcmp(bytes, m.bytes, m.len) == 0)
            return m.charset;
    return nullptr;
}

gboolean charset_holds_zero_bytes(const gchar *charset) {
    g_return_val_if_fail(charset != nullptr, FALSE);
    // A line feed is one byte 0x0A in every set that keeps ASCII; more bytes mean zeros.
    gsize len = 0;
    // UTF-16LE, for example, gives 0A 00. A set the converter does not know gives null, which
    // counts as no zero bytes.
    gchar *lf = g_convert("\n", 1, charset, "UTF-8", nullptr, &len, nullptr);
    gboolean zeros = lf && memchr(lf, '\0', len) != nullptr;
    g_free(lf);
    return zeros;
}

gchar *charset_to_valid_utf8(const gchar *bytes, gsize len, const gchar *from, gsize *out_len) {
    if (hz_names(from)) {
        HzText hz;
        if (!hz_to_utf8(bytes, len, hz))
            return nullptr;
        if (out_len)
            *out_len = hz.text.size();
        // One byte more than the text, to copy its terminator too; the caller frees the result
        // with g_free, like that of g_convert.
        return static_cast<gchar *>(g_memdup2(hz.text.c_str(), hz.text.size() + 1));
    }
    gsize n = 0;
    gchar *text = g_convert(bytes, gssize(len), "UTF-8", from, nullptr, &n, nullptr);
    if (text && !g_utf8_validate(text, gssize(n), nullptr)) {
        g_free(text);
        return nullptr;
    }
    if (out_len)
        *out_len = n;
    return text;
}

// Unlike in charset_to_valid_utf8, out_len must not be null: the HZ branch writes to it
// unconditionally.
gchar *charset_from_utf8(const gchar *text, gsize len, const gchar *to, gsize *out_len,
                         GError **error) {
    if (hz_names(to)) {
        std::string hz;
        if (!hz_from_utf8(text, len, hz, error))
            return nullptr;
        *out_len = hz.size();
        return static_cast<gchar *>(g_memdup2(hz.c_str(), hz.size() + 1));
    }
    return g_convert(text, gssize(len), to, "UTF-8", nullptr, out_len, error);
}
