// SPDX-License-Identifier: GPL-2.0-or-later
// Line-ending styles: detection, normalisation to LF, and conversion back for saving.
#pragma once

#include "base/document_types.h"

#include <glib.h>

// The code of the first line break in text: LF also for none.
gint detect_line_ending(const gchar *text);
// Rewrites text in place: CR LF and lone CR become LF.
void convert_line_ending_to_lf(gchar *text);
// For LINEEND_CR in place; for LINEEND_CR_LF *text is replaced by a new string.
void convert_line_ending(gchar **text, gint lineend);

// TRUE when some line break of text (LF, CR or CR LF) is not of the style lineend, so that
// normalising and converting back would change the bytes.
gboolean lineend_is_mixed(const gchar *text, gint lineend);
// The length in bytes of the longest line of text (len bytes), its lines ending at LF; a large
// text is measured part by part side by side.
gsize lineend_longest_line(const gchar *text, gsize len);
// The lines of a piece of a text: the bytes before its first LF and after its last, and the
// longest line between them. Pieces that follow each other are joined into the lines of both.
struct LinePiece {
    gsize head = 0;
    gsize tail = 0;
    gsize longest = 0;
    bool has_feed = false;
};
LinePiece lineend_measure(const gchar *text, gsize len);
LinePiece lineend_join(const LinePiece &before, const LinePiece &after);
// The length of the longest line of a whole text measured in pieces.
gsize lineend_longest_of(const LinePiece &whole);
// The bytes of one line break in the style lineend: "\n" also for an unknown code.
const gchar *lineend_break(gint lineend);
