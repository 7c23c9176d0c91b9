// Reading any bytes in a few sets, chosen or detected, gives valid UTF-8 text that ends where
// the first zero byte was, holds no CR unless the first line ending was LF, and survives a
// write in its own line ending and UTF-8 and a read back unchanged.
#include "file/docio.h"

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
    if (doc.cut_at_zero != (bytes.find('\0') != std::string::npos))
        abort();
    if (doc.format.lineend != LINEEND_LF && doc.text.find('\r') != std::string::npos)
        abort();

    DocioFormat utf8;
    utf8.charset = "UTF-8";
    utf8.lineend = doc.format.lineend;
    std::string written;
    if (!docio_encode(doc.text, utf8, written, nullptr))
        abort();
    DocioText again;
    if (!docio_decode(written, utf8, "fuzz", again, nullptr) || again.text != doc.text)
        abort();
    return 0;
}
