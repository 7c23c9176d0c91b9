// SPDX-License-Identifier: GPL-2.0-or-later
#include "file/hz.h"

#include "base/gptr.h"

namespace {

// GB2312 as the converter knows it: EUC-CN, each character two bytes 0xA1-0xFE.
constexpr const gchar *GB2312 = "GB2312";

bool in_run(guchar c) {
    return c >= 0x21 && c <= 0x7E;
}

// Reads a run of GB2312 pairs from i, up to its "~}", into gb with the high bits set; i ends
// after the "~}". A run holds a character at least and is not followed by another.
bool read_run(const guchar *p, gsize len, gsize &i, std::string &gb, HzText &out) {
    const gsize start = i;
    while (i < len && p[i] != '~') {
        if (i + 1 >= len || !in_run(p[i]) || !in_run(p[i + 1]))
            return false;
        out.gb_chars++;
        out.common += p[i] <= 0x57;
        gb += char(p[i] | 0x80);
        gb += char(p[i + 1] | 0x80);
        i += 2;
    }
    if (i == start || i + 1 >= len || p[i + 1] != '}')
        return false;
    i += 2;
    return !(i + 1 < len && p[i] == '~' && p[i + 1] == '{');
}

} // namespace

bool hz_names(const gchar *charset) {
    return charset &&
           (g_ascii_strcasecmp(charset, HZ_CHARSET) == 0 || g_ascii_strcasecmp(charset, "HZ") == 0);
}

bool hz_to_utf8(const gchar *bytes, gsize len, HzText &out) {
    g_return_val_if_fail(bytes != nullptr || len == 0, false);
    out = HzText();
    const guchar *p = reinterpret_cast<const guchar *>(bytes);
    // The runs become EUC-CN, the rest stays: one conversion reads the whole.
    std::string gb;
    gb.reserve(len);
    for (gsize i = 0; i < len;) {
        if (p[i] >= 0x80)
            return false;
        if (p[i] != '~') {
            gb += char(p[i++]);
            continue;
        }
        const guchar next = i + 1 < len ? p[i + 1] : 0;
        i += 2;
        if (next == '~')
            gb += '~';
        else if (next != '{' || !read_run(p, len, i, gb, out))
            return false;
    }
    gsize n = 0;
    GCharPtr text(g_convert(gb.data(), gssize(gb.size()), "UTF-8", GB2312, nullptr, &n, nullptr));
    if (!text)
        return false;
    out.text.assign(text.get(), n);
    return true;
}

bool hz_from_utf8(const gchar *text, gsize len, std::string &out, GError **error) {
    g_return_val_if_fail(text != nullptr || len == 0, false);
    gsize n = 0;
    GCharPtr gb(g_convert(text, gssize(len), GB2312, "UTF-8", nullptr, &n, error));
    if (!gb)
        return false;
    out.clear();
    out.reserve(n + n / 4);
    bool run = false;
    for (gsize i = 0; i < n; i++) {
        const guchar c = guchar(gb.get()[i]);
        if (c >= 0x80) {
            if (!run)
                out += "~{";
            run = true;
            out += char(c & 0x7F);
            continue;
        }
        if (run)
            out += "~}";
        run = false;
        out += char(c);
        if (c == '~')
            out += '~';
    }
    if (run)
        out += "~}";
    return true;
}
