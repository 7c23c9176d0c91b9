// SPDX-License-Identifier: GPL-2.0-or-later
#include "file/bom.h"

#include "file/charset.h"

#include <cstring>

namespace {

struct Mark {
    char bom;
    const gchar *charset;
    const char *bytes;
    gsize len;
    gsize unit; // bytes per unit of the text that follows
    bool big_endian;
};

// The UTF-32LE mark begins with the UTF-16LE one: the longer comes first.
constexpr Mark MARKS[] = {
    {BOM_UTF32LE, "UTF-32LE", "\xFF\xFE\0\0", 4, 4, false},
    {BOM_UTF32BE, "UTF-32BE", "\0\0\xFE\xFF", 4, 4, true},
    {BOM_UTF8, "UTF-8", "\xEF\xBB\xBF", 3, 1, false},
    {BOM_UTF16LE, "UTF-16LE", "\xFF\xFE", 2, 2, false},
    {BOM_UTF16BE, "UTF-16BE", "\xFE\xFF", 2, 2, true},
};

constexpr gunichar REPLACEMENT = 0xFFFD;

const Mark *mark_of(char bom) {
    for (const Mark &m : MARKS)
        if (m.bom == bom)
            return &m;
    return nullptr;
}

// Set names compared as the converter does: in any case, hyphens and underscores left out.
std::string set_key(const gchar *name) {
    std::string key;
    for (const gchar *p = name; *p; p++)
        if (*p != '-' && *p != '_')
            key += g_ascii_toupper(*p);
    return key;
}

bool begins_with(const std::string &bytes, const Mark &m) {
    return bytes.size() >= m.len && memcmp(bytes.data(), m.bytes, m.len) == 0;
}

void append_utf8(std::string &out, gunichar c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

gunichar unit16(const guchar *p, bool big_endian) {
    return big_endian ? gunichar(p[0]) << 8 | p[1] : gunichar(p[1]) << 8 | p[0];
}

gunichar unit32(const guchar *p, bool big_endian) {
    return big_endian ? gunichar(p[0]) << 24 | gunichar(p[1]) << 16 | gunichar(p[2]) << 8 | p[3]
                      : gunichar(p[3]) << 24 | gunichar(p[2]) << 16 | gunichar(p[1]) << 8 | p[0];
}

bool is_high_surrogate(gunichar u) {
    return u >= 0xD800 && u < 0xDC00;
}

bool is_low_surrogate(gunichar u) {
    return u >= 0xDC00 && u < 0xE000;
}

// Returns the bad units; *units counts them all.
gsize utf16_to_utf8(const guchar *p, gsize len, bool big_endian, std::string &out, gsize &units) {
    gsize bad = 0, i = 0;
    for (; i + 2 <= len; i += 2, units++) {
        gunichar u = unit16(p + i, big_endian);
        if (is_high_surrogate(u) && i + 4 <= len &&
            is_low_surrogate(unit16(p + i + 2, big_endian))) {
            u = 0x10000 + ((u - 0xD800) << 10) + (unit16(p + i + 2, big_endian) - 0xDC00);
            i += 2;
            units++;
        } else if (is_high_surrogate(u) || is_low_surrogate(u)) {
            u = REPLACEMENT;
            bad++;
        }
        append_utf8(out, u);
    }
    return bad;
}

gsize utf32_to_utf8(const guchar *p, gsize len, bool big_endian, std::string &out, gsize &units) {
    gsize bad = 0;
    for (gsize i = 0; i + 4 <= len; i += 4, units++) {
        gunichar u = unit32(p + i, big_endian);
        if (u > 0x10FFFF || is_high_surrogate(u) || is_low_surrogate(u)) {
            u = REPLACEMENT;
            bad++;
        }
        append_utf8(out, u);
    }
    return bad;
}

// The text after a wide mark. FF FE 00 00 is also the UTF-16LE mark followed by U+0000: that
// reading (second) is taken when most units do not read as UTF-32LE and it has fewer bad ones.
void read_wide(std::string &bytes, const Mark *mark, const Mark *second, BomText &out) {
    std::string text;
    gsize units = 0;
    gsize bad = bom_wide_to_utf8(bytes.data() + mark->len, bytes.size() - mark->len, mark->bom,
                                 text, &units);
    if (second && bad * 2 > units) {
        std::string other;
        gsize other_bad = bom_wide_to_utf8(bytes.data() + second->len, bytes.size() - second->len,
                                           second->bom, other);
        if (other_bad < bad) {
            mark = second;
            bad = other_bad;
            text.swap(other);
        }
    }
    std::string().swap(bytes); // the raw bytes go before the text is kept
    bytes.swap(text);
    out.bom = mark->bom;
    out.bad_units = bad;
}

} // namespace

const gchar *bom_charset(char bom) {
    const Mark *m = mark_of(bom);
    return m ? m->charset : nullptr;
}

char bom_of_charset(const gchar *charset) {
    g_return_val_if_fail(charset != nullptr, BOM_NONE);
    const std::string key = set_key(charset);
    for (const Mark &m : MARKS)
        if (set_key(m.charset) == key)
            return m.bom;
    return BOM_NONE;
}

char bom_for_save(char bom, const gchar *charset) {
    return bom != BOM_NONE && charset && bom_of_charset(charset) == bom ? bom : BOM_NONE;
}

std::string bom_bytes(char bom) {
    const Mark *m = mark_of(bom);
    return m ? std::string(m->bytes, m->len) : std::string();
}

bool bom_decode(std::string &bytes, const std::string &wanted, BomText &out) {
    // The marks the bytes begin with that belong to the set wanted, longest first.
    const Mark *found[2] = {nullptr, nullptr};
    for (const Mark &m : MARKS) {
        if (!begins_with(bytes, m) || (!wanted.empty() && bom_of_charset(wanted.c_str()) != m.bom))
            continue;
        found[found[0] ? 1 : 0] = &m;
    }
    const Mark *mark = found[0];
    if (!mark)
        return false;
    // The text ends at its first zero byte: only what comes before it must be valid.
    if (mark->unit == 1 && !charset_utf8_valid(bytes.c_str() + mark->len))
        return false;
    out = BomText();
    if (mark->unit == 1) {
        bytes.erase(0, mark->len);
        out.bom = mark->bom;
    } else {
        read_wide(bytes, mark, found[1], out);
    }
    out.charset = wanted.empty() ? bom_charset(out.bom) : wanted;
    return true;
}

gsize bom_wide_to_utf8(const gchar *bytes, gsize len, char bom, std::string &out, gsize *units) {
    const Mark *m = mark_of(bom);
    g_return_val_if_fail(m && m->unit > 1 && (bytes || len == 0), 0);
    const guchar *p = reinterpret_cast<const guchar *>(bytes);
    gsize count = 0;
    out.reserve(out.size() + len);
    gsize bad = m->unit == 2 ? utf16_to_utf8(p, len, m->big_endian, out, count)
                             : utf32_to_utf8(p, len, m->big_endian, out, count);
    // Bytes too few for a unit at the end make one bad unit.
    if (len % m->unit != 0) {
        append_utf8(out, REPLACEMENT);
        bad++;
        count++;
    }
    if (units)
        *units = count;
    return bad;
}
