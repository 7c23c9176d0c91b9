// SPDX-License-Identifier: GPL-2.0-or-later
// Detection under every encoding code and both kinds of locale set; the UTF-8 judgement must
// agree with GLib's on every input, and UTF-8 is named only for valid UTF-8.
#include "file/charset.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks the code and the locale's set; the rest is the text.
    const gint code = data[0] % CHARSET_CODE_COUNT;
    const gchar *locale = (data[0] & 0x80) ? "ISO-8859-1" : "UTF-8";
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    const gchar *detected = charset_detect_with(text.c_str(), code, locale);
    if (!detected)
        abort();
    const bool valid = g_utf8_validate(text.c_str(), -1, nullptr);
    if (bool(charset_utf8_valid(text.c_str())) != valid)
        abort();
    // Opening takes a text detected as UTF-8 as it is, without validating it again.
    if (g_ascii_strcasecmp(detected, "UTF-8") == 0 && !valid)
        abort();
    return 0;
}
