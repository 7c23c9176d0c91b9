// SPDX-License-Identifier: GPL-2.0-or-later
// The field's detection library (uchardet) asked for the set of a sample of bytes: a second
// opinion for the sets that no locale's row holds. It guesses from byte statistics alone; the
// caller judges what the guess reads.
#pragma once

#include <glib.h>

struct CharsetGuess {
    const gchar *charset = nullptr; // as the converter names it; null: no guess
    bool multi_byte = false;        // a character may take more than one byte
};

// The library's guess for len bytes, or no guess where it names nothing or a Unicode form
// (those are found by their validity and their marks).
CharsetGuess charset_guess(const gchar *bytes, gsize len);
