// SPDX-License-Identifier: GPL-2.0-or-later
// A document opened and saved without an edit gets its own bytes back: detection or the chosen
// set, the conversion to UTF-8, the line endings (made LF, or kept when mixed) and the way
// back. Where the bytes may rightly differ, the text read back must still be the same.
//
// The bytes may differ only
// - when the text held a zero character: it ends there, and the user is told so;
// - when units after a byte order mark could not be read: they are U+FFFD now, the user is
//   told so and asked before a save over the file;
// - in a stateful set (ISO-2022-JP and its kin): one text has several spellings of escapes,
//   and the converter writes its own;
// - in the sets marked "not one to one" below: "UTF-16" and "UTF-32" read the byte order
//   mark and write their own one in the machine's order.
// The sets that read several byte sequences as one character (CP932, GB18030, CP1258, ...) give
// each character the bytes the file had.
// Falling back to ISO-8859-1 is no exception: it reads every byte as one character and writes
// it back as that byte.
//
// The text is written back in small pieces, as a save streams it, and must give the very bytes
// that encoding the whole text at once gives.
#include "check.h"
#include "file/docio.h"
#include "support/whole_encode.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Set {
    const char *name; // "": detected
    bool one_to_one;
};
constexpr Set SETS[] = {
    {"", true},           {"", true},          {"", true},
    {"", true},           {"UTF-8", true},     {"UTF-16LE", true},
    {"UTF-16BE", true},   {"UTF-32LE", true},  {"UTF-32BE", true},
    {"KOI8-R", true},     {"CP1251", true},    {"ISO-8859-5", true},
    {"CP1252", true},     {"UTF-16", false},   {"UTF-32", false},
    {"SHIFT_JIS", false}, {"GB18030", true},   {"ISO-2022-JP", false},
    {"CP932", true},      {"EUC-JP-MS", true}, {"BIG5", true},
    {"BIG5-HKSCS", true}, {"EUC-TW", true},    {"CP1258", true},
};

bool stateful(const std::string &charset) {
    return g_ascii_strncasecmp(charset.c_str(), "ISO-2022", 8) == 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // Detection follows a UTF-8 locale whose row is ISO-8859-15 and CP1252.
    setenv("LC_ALL", "C.UTF-8", 1);
    setlocale(LC_ALL, "");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks the set; the rest is the file.
    const Set &set = SETS[data[0] % (sizeof SETS / sizeof *SETS)];
    DocioFormat wanted;
    wanted.charset = set.name;
    wanted.forced = set.name[0] != '\0';
    const std::string bytes(reinterpret_cast<const char *>(data + 1), size - 1);

    DocioText doc;
    check(docio_decode(bytes, wanted, "fuzz", doc, nullptr));
    check(g_utf8_validate(doc.text.data(), gssize(doc.text.size()), nullptr));
    check(doc.format.kept_lineends || doc.text.find('\r') == std::string::npos);

    // The rest of the first byte picks the size of the pieces.
    const gsize piece_bytes = 1 + data[0] / (sizeof SETS / sizeof *SETS);
    std::string saved;
    DocioStringSource text(doc.text, piece_bytes);
    DocioEncoder encoder(doc.format);
    bool encoded = true;
    for (BytePiece piece; encoded && text.next(piece);) {
        encoded = encoder.encode(piece, nullptr);
        saved.append(piece.data(), piece.size());
    }
    BytePiece tail;
    encoded = encoded && encoder.finish(tail, nullptr);
    saved.append(tail.data(), tail.size());
    std::string whole;
    const bool whole_encoded = whole_encode(doc.text, doc.format, whole);
    check(encoded == whole_encoded);
    check(!encoded || saved == whole);
    const bool exact = !doc.cut_at_zero && doc.bad_units == 0 && !stateful(doc.format.charset) &&
                       (set.one_to_one || doc.format.charset != set.name);
    if (exact) {
        check(encoded && saved == bytes);
        return 0;
    }
    // Text that could be written reads back as the same text.
    if (encoded && !stateful(doc.format.charset)) {
        DocioText again;
        check(docio_decode(saved, doc.format, "fuzz", again, nullptr));
        check(again.text == doc.text);
    }
    return 0;
}
