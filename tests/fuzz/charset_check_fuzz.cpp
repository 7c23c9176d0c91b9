// SPDX-License-Identifier: GPL-2.0-or-later
// The check after detection under every encoding code and a few languages: it names the
// detected set, one of the row, one its languages are found in, one the detection library
// names or HZ for 7-bit text; it ranks only the row's other sets, judges any text without
// counting more than it holds, and finds UTF-16 and UTF-32 only in whole units. What reads as
// HZ is written back to the same bytes.
#include "check.h"
#include "file/charset.h"
#include "file/charset_check.h"
#include "file/hz.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char *LANGUAGES[] = {nullptr, "pl_PL", "cs_CZ", "hu_HU", "lt_LT", "tr_TR", "el_GR",
                                     "vi_VN", "ja_JP", "uz_UZ", "sr_RS", "kk_KZ", "fr_FR"};

bool in_row(const gchar *set, gint code) {
    const gchar *const *row = get_encoding_items(code);
    for (int slot = 0; slot < 3; slot++)
        if (row[slot] && g_ascii_strcasecmp(row[slot], set) == 0)
            return true;
    return false;
}

bool among(const gchar *set, const std::vector<const gchar *> &sets) {
    for (const gchar *s : sets)
        if (g_ascii_strcasecmp(s, set) == 0)
            return true;
    return false;
}

bool seven_bit(const std::string &text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks the code and the language; the rest is the file's bytes.
    const CharsetLocale locale{data[0] % CHARSET_CODE_COUNT,
                               LANGUAGES[data[0] / CHARSET_CODE_COUNT % G_N_ELEMENTS(LANGUAGES)],
                               "UTF-8"};
    const std::string bytes(reinterpret_cast<const char *>(data + 1), size - 1);

    const gchar *wide = charset_check_unmarked_wide(bytes.data(), bytes.size());
    check(!wide ||
          (bytes.size() % 2 == 0 &&
           (strcmp(wide, "UTF-16LE") == 0 || strcmp(wide, "UTF-16BE") == 0)) ||
          (bytes.size() % 4 == 0 &&
           (strcmp(wide, "UTF-32LE") == 0 || strcmp(wide, "UTF-32BE") == 0)));

    // Detection and the check see the text up to its first zero byte.
    const std::string text = bytes.substr(0, bytes.find('\0'));
    const gchar *detected = charset_detect_with(text.c_str(), locale.code, "UTF-8");
    const gchar *chosen = charset_check_choose(text.data(), text.size(), detected, locale);
    check(chosen == detected || in_row(chosen, locale.code) ||
          among(chosen, charset_lang_other_sets(locale)) ||
          (hz_names(chosen) ? seven_bit(text) : charset_supported(chosen)));
    const auto fallbacks = charset_check_fallbacks(text.data(), text.size(), chosen, locale);
    for (size_t i = 0; i < fallbacks.size(); i++) {
        check(in_row(fallbacks[i], locale.code) && g_ascii_strcasecmp(fallbacks[i], chosen));
        for (size_t j = 0; j < i; j++)
            check(fallbacks[i] != fallbacks[j]);
    }

    gchar *valid = g_utf8_make_valid(bytes.data(), gssize(bytes.size()));
    const gsize len = strlen(valid), chars = gsize(g_utf8_strlen(valid, gssize(len)));
    const CharsetOddities found = charset_lang_judge(valid, len, locale);
    check(found.odd + found.foreign <= 2 * chars && found.broken <= found.odd &&
          found.letters <= found.high && found.high <= chars);
    g_free(valid);

    HzText hz;
    if (hz_to_utf8(bytes.data(), bytes.size(), hz)) {
        std::string back;
        check(hz_from_utf8(hz.text.data(), hz.text.size(), back, nullptr) && back == bytes);
    }
    return 0;
}
