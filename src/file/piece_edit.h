// SPDX-License-Identifier: GPL-2.0-or-later
// Edits of a text that was handed on piece by piece while it changed: each names its piece and
// a place in it counted in characters, so that it is made later to that piece alone.
#pragma once

#include <glib.h>
#include <string>

struct PieceEdit {
    gsize piece = 0;      // the n-th piece handed on
    glong at = 0;         // characters before the edit in the piece, as the edits before left it
    glong removed = 0;    // characters removed from there
    std::string inserted; // UTF-8 put in their place
};

// Makes the edit to the piece's UTF-8 bytes; a place or a length past the piece's end stops
// at its end.
void piece_edit_apply(std::string &bytes, const PieceEdit &edit);
