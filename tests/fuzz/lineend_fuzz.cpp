// SPDX-License-Identifier: GPL-2.0-or-later
// Line-ending detection, normalisation and conversion keep their promises on any bytes.
#include "check.h"
#include "file/lineend.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Converts separate copies of the input and checks each result against counts taken beforehand
// from the untouched text. The text ends at the first zero byte of the input.
size_t count(const gchar *s, char c) {
    size_t n = 0;
    for (; *s; s++)
        n += *s == c;
    return n;
}

} // namespace

// Pairs cannot overlap, and s[1] is at worst the terminator.
static size_t crlf_pairs(const gchar *s) {
    size_t n = 0;
    for (; *s; s++)
        n += s[0] == '\r' && s[1] == '\n';
    return n;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string input(reinterpret_cast<const char *>(data), size);
    const gchar *text = input.c_str();
    const size_t len = strlen(text);
    const size_t lfs = count(text, '\n'), crs = count(text, '\r');

    gint code = detect_line_ending(text);
    check(code == LINEEND_LF || code == LINEEND_CR || code == LINEEND_CR_LF);

    gchar *lf = g_strdup(text);
    convert_line_ending_to_lf(lf);
    // Only a pair gets shorter: "a\r\nb\rc" has 6 bytes and one pair, so 5 remain.
    check(strlen(lf) == len - crlf_pairs(text) && !strchr(lf, '\r'));
    g_free(lf);

    gchar *cr = g_strdup(text);
    convert_line_ending(&cr, LINEEND_CR);
    check(strlen(cr) == len && !strchr(cr, '\n') && count(cr, '\r') == crs + lfs);
    g_free(cr);

    gchar *crlf = g_strdup(text);
    convert_line_ending(&crlf, LINEEND_CR_LF);
    // Each LF gains a CR even after an existing one: "\r\n" becomes "\r\r\n", 3 bytes with two
    // CRs.
    check(strlen(crlf) == len + lfs && count(crlf, '\r') == crs + lfs);
    // Text without CR comes back unchanged from a round trip.
    if (crs == 0) {
        convert_line_ending_to_lf(crlf);
        check(strcmp(crlf, text) == 0);
    }
    g_free(crlf);

    gchar *same = g_strdup(text);
    convert_line_ending(&same, LINEEND_LF);
    check(strcmp(same, text) == 0);
    g_free(same);
    return 0;
}
