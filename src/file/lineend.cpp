// SPDX-License-Identifier: GPL-2.0-or-later
// Line-ending styles: detection, normalisation to LF, and conversion back for saving.
#include "file/lineend.h"

#include "file/parts.h"

#include <cstring>
#include <vector>

// Line breaks are found and rewritten by plain byte scans. Detection judges by the first break
// alone, so lineend_is_mixed has to look further before a text can be taken to survive
// convert_line_ending_to_lf and convert_line_ending unchanged. The longest line is found by
// cutting the text into pieces, measuring each into a LinePiece and joining these in text order,
// because a cut may fall inside a line.
gint detect_line_ending(const gchar *text) {
    g_return_val_if_fail(text != nullptr, LINEEND_LF);
    const gchar *p = strpbrk(text, "\r\n");
    if (!p || *p == '\n')
        return LINEEND_LF;
    // A CR that ends the text is followed by the terminating zero, so p[1] can be read and the
    // answer is CR.
    return p[1] == '\n' ? LINEEND_CR_LF : LINEEND_CR;
}

void convert_line_ending_to_lf(gchar *text) {
    g_return_if_fail(text != nullptr);
    gchar *src = strchr(text, '\r');
    if (!src)
        return;
    // Everything before the first CR stays where it is.
    gchar *dst = src;
    // dst never overtakes src, as each step writes one byte and reads one or two: "a\r\nb\rc"
    // becomes "a\nb\nc".
    while (*src) {
        if (*src == '\r') {
            *dst++ = '\n';
            src += src[1] == '\n' ? 2 : 1;
        } else {
            *dst++ = *src++;
        }
    }
    *dst = '\0';
}

// Expects LF as the only break: a CR LF still in the text would come out as CR CR LF or CR CR. Any
// other code leaves the text as it is.
void convert_line_ending(gchar **text, gint lineend) {
    g_return_if_fail(text != nullptr && *text != nullptr);
    if (lineend == LINEEND_CR) {
        for (gchar *p = strchr(*text, '\n'); p; p = strchr(p + 1, '\n'))
            *p = '\r';
    } else if (lineend == LINEEND_CR_LF) {
        gsize len = strlen(*text), lines = 0;
        for (const gchar *p = strchr(*text, '\n'); p; p = strchr(p + 1, '\n'))
            lines++;
        gchar *out = static_cast<gchar *>(g_malloc(len + lines + 1));
        gchar *dst = out;
        for (const gchar *src = *text; *src; src++) {
            if (*src == '\n')
                *dst++ = '\r';
            *dst++ = *src;
        }
        *dst = '\0';
        g_free(*text);
        *text = out;
    }
}

gboolean lineend_is_mixed(const gchar *text, gint lineend) {
    g_return_val_if_fail(text != nullptr, FALSE);
    // Whole-text scans for the one byte that breaks the style: the text may be large.
    if (lineend == LINEEND_CR)
        return strchr(text, '\n') != nullptr;
    if (lineend != LINEEND_CR_LF)
        return strchr(text, '\r') != nullptr;
    // Two passes: this one finds an LF without its CR, the next a CR without its LF. An LF at the
    // very start has no byte before it to look at.
    for (const gchar *p = strchr(text, '\n'); p; p = strchr(p + 1, '\n'))
        if (p == text || p[-1] != '\r')
            return TRUE;
    for (const gchar *p = strchr(text, '\r'); p; p = strchr(p + 1, '\r'))
        if (p[1] != '\n')
            return TRUE;
    return FALSE;
}

const gchar *lineend_break(gint lineend) {
    switch (lineend) {
    case LINEEND_CR:
        return "\r";
    case LINEEND_CR_LF:
        return "\r\n";
    default:
        return "\n";
    }
}

namespace {

// A text of this many bytes is measured in one piece in about a millisecond.
constexpr gsize MEASURE_PART_FROM = gsize(4) << 20;

} // namespace

LinePiece lineend_measure(const gchar *text, gsize len) {
    g_return_val_if_fail(text != nullptr || len == 0, LinePiece());
    LinePiece piece;
    const gchar *end = text + len;
    const gchar *line = text;
    for (auto feed = static_cast<const gchar *>(memchr(line, '\n', len)); feed;
         feed = static_cast<const gchar *>(memchr(line, '\n', gsize(end - line)))) {
        const gsize length = gsize(feed - line);
        // The first LF ends a line that may have begun in an earlier piece, so its length stays
        // apart in head: "ab\ncde\nf" gives head 2, longest 3 and tail 1.
        if (piece.has_feed)
            piece.longest = MAX(piece.longest, length);
        else
            piece.head = length;
        piece.has_feed = true;
        line = feed + 1;
    }
    // Without an LF the whole piece is tail, and head stays 0; lineend_join relies on this.
    piece.tail = gsize(end - line);
    return piece;
}

LinePiece lineend_join(const LinePiece &before, const LinePiece &after) {
    // The line that runs over the seam is before's last and after's first.
    if (!before.has_feed) {
        LinePiece joined = after;
        (after.has_feed ? joined.head : joined.tail) += before.tail;
        return joined;
    }
    LinePiece joined = before;
    if (!after.has_feed) {
        joined.tail += after.tail;
        return joined;
    }
    // Only here is the seam's line complete: "ab\ncd" and "ef\ng" join with 2 + 2 = 4 as longest.
    joined.longest = MAX(MAX(before.longest, after.longest), before.tail + after.head);
    joined.tail = after.tail;
    return joined;
}

gsize lineend_longest_of(const LinePiece &whole) {
    return MAX(MAX(whole.head, whole.tail), whole.longest);
}

gsize lineend_longest_line(const gchar *text, gsize len) {
    g_return_val_if_fail(text != nullptr || len == 0, 0);
    const gsize count = parts_count(len, MEASURE_PART_FROM);
    std::vector<LinePiece> parts(count);
    const gsize each = len / count;
    parts_run(count, [&](gsize i) {
        const gsize from = i * each;
        // The last part also takes the remainder of the division. Each part writes its own
        // element, so no lock is needed.
        parts[i] = lineend_measure(text + from, i + 1 == count ? len - from : each);
    });
    LinePiece whole = parts[0];
    for (gsize i = 1; i < count; i++)
        whole = lineend_join(whole, parts[i]);
    return lineend_longest_of(whole);
}
