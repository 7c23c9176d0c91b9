// SPDX-License-Identifier: GPL-2.0-or-later
#include "file/charset_guess.h"

#include <memory>
#include <uchardet.h>

namespace {

struct Name {
    const char *library; // as uchardet names the set
    const gchar *charset;
    bool multi_byte;
};

// The library's sets by the names the row tables use (the Windows pages as CPnnnn). The
// library's own name belongs to the detector and goes with it.
constexpr Name NAMES[] = {
    {"WINDOWS-1250", "CP1250", false},
    {"WINDOWS-1251", "CP1251", false},
    {"WINDOWS-1252", "CP1252", false},
    {"WINDOWS-1253", "CP1253", false},
    {"WINDOWS-1254", "CP1254", false},
    {"WINDOWS-1255", "CP1255", false},
    {"WINDOWS-1256", "CP1256", false},
    {"WINDOWS-1257", "CP1257", false},
    {"WINDOWS-1258", "CP1258", false},
    {"UHC", "CP949", true},
    {"EUC-KR", "EUC-KR", true},
    {"EUC-JP", "EUC-JP", true},
    {"EUC-TW", "EUC-TW", true},
    {"SHIFT_JIS", "SHIFT_JIS", true},
    {"BIG5", "BIG5", true},
    {"GB18030", "GB18030", true},
    {"HZ-GB-2312", "HZ-GB-2312", true},
    {"ISO-2022-CN", "ISO-2022-CN", true},
    {"ISO-2022-JP", "ISO-2022-JP", true},
    {"ISO-2022-KR", "ISO-2022-KR", true},
    {"ISO-8859-1", "ISO-8859-1", false},
    {"ISO-8859-2", "ISO-8859-2", false},
    {"ISO-8859-3", "ISO-8859-3", false},
    {"ISO-8859-4", "ISO-8859-4", false},
    {"ISO-8859-5", "ISO-8859-5", false},
    {"ISO-8859-6", "ISO-8859-6", false},
    {"ISO-8859-7", "ISO-8859-7", false},
    {"ISO-8859-8", "ISO-8859-8", false},
    {"ISO-8859-9", "ISO-8859-9", false},
    {"ISO-8859-10", "ISO-8859-10", false},
    {"ISO-8859-11", "ISO-8859-11", false},
    {"ISO-8859-13", "ISO-8859-13", false},
    {"ISO-8859-15", "ISO-8859-15", false},
    {"ISO-8859-16", "ISO-8859-16", false},
    {"KOI8-R", "KOI8-R", false},
    {"IBM852", "IBM852", false},
    {"IBM855", "IBM855", false},
    {"IBM866", "IBM866", false},
    {"MAC-CENTRALEUROPE", "MAC-CENTRALEUROPE", false},
    {"MAC-CYRILLIC", "MAC-CYRILLIC", false},
    {"TIS-620", "TIS-620", false},
    {"VISCII", "VISCII", false},
};

struct DetectorDeleter {
    void operator()(uchardet *u) const { uchardet_delete(u); }
};

} // namespace

CharsetGuess charset_guess(const gchar *bytes, gsize len) {
    g_return_val_if_fail(bytes != nullptr || len == 0, CharsetGuess());
    std::unique_ptr<uchardet, DetectorDeleter> detector(uchardet_new());
    if (!detector || uchardet_handle_data(detector.get(), bytes, len) != 0)
        return {};
    uchardet_data_end(detector.get());
    const char *name = uchardet_get_charset(detector.get());
    // ASCII and the Unicode forms are not in the table: they are found by their validity and
    // marks.
    for (const Name &n : NAMES)
        if (name && g_ascii_strcasecmp(name, n.library) == 0)
            return {n.charset, n.multi_byte};
    return {};
}
