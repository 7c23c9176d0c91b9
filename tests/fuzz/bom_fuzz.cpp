// SPDX-License-Identifier: GPL-2.0-or-later
// UTF-16 and UTF-32 read by hand: any bytes give valid UTF-8 with one unit counted for each
// whole unit and one for bytes left over; where the converter reads the bytes, the text is
// its text and no unit is bad; and the text written back in the set reads again as itself.
#include "file/bom.h"

#include "base/gptr.h"
#include "check.h"

#include <cstdlib>
#include <string>

namespace {

struct Form {
    char bom;
    const char *charset;
    gsize unit;
};
constexpr Form FORMS[] = {
    {BOM_UTF16LE, "UTF-16LE", 2},
    {BOM_UTF16BE, "UTF-16BE", 2},
    {BOM_UTF32LE, "UTF-32LE", 4},
    {BOM_UTF32BE, "UTF-32BE", 4},
};

// Valid UTF-8 between its U+0000 characters, which g_utf8_validate refuses.
bool valid_utf8(const std::string &text) {
    size_t at = 0;
    for (size_t zero; (zero = text.find('\0', at)) != std::string::npos; at = zero + 1)
        if (!g_utf8_validate(text.data() + at, gssize(zero - at), nullptr))
            return false;
    return g_utf8_validate(text.data() + at, gssize(text.size() - at), nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks the form; the rest is the text after the mark.
    const Form &form = FORMS[data[0] % (sizeof FORMS / sizeof *FORMS)];
    const gchar *bytes = reinterpret_cast<const gchar *>(data + 1);
    const gsize len = size - 1;

    std::string text;
    gsize units = 0;
    const gsize bad = bom_wide_to_utf8(bytes, len, form.bom, text, &units);
    check(valid_utf8(text));
    check(units == (len + form.unit - 1) / form.unit && bad <= units);

    gsize n = 0;
    GCharPtr converted(g_convert(bytes, gssize(len), "UTF-8", form.charset, nullptr, &n, nullptr));
    if (converted)
        check(bad == 0 && text == std::string(converted.get(), n));

    GCharPtr written(
        g_convert(text.data(), gssize(text.size()), form.charset, "UTF-8", nullptr, &n, nullptr));
    check(written != nullptr);
    std::string again;
    check(bom_wide_to_utf8(written.get(), n, form.bom, again) == 0 && again == text);
    if (bad == 0)
        check(std::string(written.get(), n) == std::string(bytes, len));
    return 0;
}
