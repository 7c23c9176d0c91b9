// SPDX-License-Identifier: GPL-2.0-or-later
// Reading any bytes in a few sets, chosen or detected, gives valid UTF-8 text that ends where
// the first zero byte was (the first zero character, in a set whose text holds zero bytes),
// holds no CR unless its mixed line endings are kept, and survives a write in its own line
// ending and UTF-8 and a read back unchanged (a U+FEFF it begins with read back as the mark).
#include "file/docio.h"

#include "file/charset.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char *SETS[] = {"", "UTF-8", "KOI8-R", "SHIFT_JIS", "ISO-2022-JP", "UTF-16"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks the set; the rest is the file's bytes.
    DocioFormat wanted;
    wanted.charset = SETS[data[0] % (sizeof SETS / sizeof *SETS)];
    wanted.forced = !wanted.charset.empty();
    std::string bytes(reinterpret_cast<const char *>(data + 1), size - 1);

    DocioText doc;
    if (!docio_decode(bytes, wanted, "fuzz", doc, nullptr))
        abort();
    if (!g_utf8_validate(doc.text.data(), gssize(doc.text.size()), nullptr))
        abort();
    // A set whose text holds zero bytes is cut at its first zero character instead.
    if (!charset_holds_zero_bytes(doc.format.charset.c_str()) &&
        doc.cut_at_zero != (bytes.find('\0') != std::string::npos))
        abort();
    if (!doc.format.kept_lineends && doc.text.find('\r') != std::string::npos)
        abort();

    DocioFormat utf8;
    utf8.charset = "UTF-8";
    utf8.lineend = doc.format.lineend;
    utf8.kept_lineends = doc.format.kept_lineends;
    std::string written;
    if (!docio_encode(doc.text, utf8, written, nullptr))
        abort();
    DocioText again;
    if (!docio_decode(written, utf8, "fuzz", again, nullptr))
        abort();
    // A text that begins with U+FEFF begins, written in UTF-8, with the UTF-8 mark.
    if ((again.format.bom == BOM_UTF8 ? "\uFEFF" + again.text : again.text) != doc.text)
        abort();
    return 0;
}
