// SPDX-License-Identifier: GPL-2.0-or-later
// HZ (RFC 1843), GB2312 text in 7-bit bytes, which the system's converter does not know: ASCII
// stands as it is and "~~" for "~"; "~{" starts and "~}" ends a run of GB2312 characters, each
// as its two bytes without their high bits.
#pragma once

#include <glib.h>
#include <string>

// The name the program gives the set.
constexpr const gchar *HZ_CHARSET = "HZ-GB-2312";

// Whether charset names HZ ("HZ-GB-2312" or "HZ", in any case).
bool hz_names(const gchar *charset);

// What HZ bytes hold.
struct HzText {
    std::string text;   // UTF-8
    gsize gb_chars = 0; // characters read from GB2312 runs
    gsize common = 0;   // of those: signs and the 3755 most used characters (rows 0x21-0x57)
};

// The text of len bytes of HZ, or false when they are not HZ as hz_from_utf8 writes it, which
// then gives the same bytes back: a byte beyond ASCII, a "~" before anything but "~" or "{" (so
// no "~" and a line break that join two lines), a run that holds anything but pairs of bytes
// 0x21-0x7E standing for GB2312 characters, an empty run, a run right after another, or a run
// left open.
bool hz_to_utf8(const gchar *bytes, gsize len, HzText &out);
// The HZ bytes of len bytes of UTF-8 text, each run closed before the next ASCII character and
// at the end; false, with G_CONVERT_ERROR_ILLEGAL_SEQUENCE, for a character that is neither
// ASCII nor in GB2312.
bool hz_from_utf8(const gchar *text, gsize len, std::string &out, GError **error);
