// SPDX-License-Identifier: GPL-2.0-or-later
// A look over any bytes, in pieces of any size, decides as their whole decoding does, or
// declines.
#include "check.h"
#include "file/survey.h"

#include <cstring>
#include <string>

// The first byte sets the piece size and the length of text to keep, the rest is the file, and a
// survey that is not declined must match docio_decode().
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    setenv("CHARSET", "UTF-8", 1);
    // Pieces are 4 to 32 bytes, kept text 0 to 30 in steps of 5: a first byte of 100 gives 17 and
    // 10.
    const gsize piece = 4 + data[0] % 29, keep = data[0] % 7 * 5;
    const std::string bytes(reinterpret_cast<const char *>(data) + 1, size - 1);
    const SurveyRead read = [&bytes](gsize offset, gchar *to, gsize len) {
        // A range past the end is refused whole, never shortened.
        if (offset + len > bytes.size())
            return false;
        memcpy(to, bytes.data() + offset, len);
        return true;
    };
    DocioText looked;
    if (!survey_bytes(read, bytes.size(), keep, piece, looked))
        return 0;
    DocioText whole;
    check(docio_decode(bytes, DocioFormat(), "/x/t.txt", whole, nullptr));
    check(looked.format.charset == whole.format.charset);
    check(looked.format.lineend == whole.format.lineend && !whole.format.kept_lineends);
    check(looked.format.bom == whole.format.bom && !whole.cut_at_zero && whole.bad_units == 0);
    check(looked.longest_line == whole.longest_line);
    check(looked.text == whole.text.substr(0, keep));
    return 0;
}
