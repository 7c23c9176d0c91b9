// SPDX-License-Identifier: GPL-2.0-or-later
// A search string with line breaks is matched piece by piece: its first piece ends a line,
// each middle piece fills one, its last piece begins one, whatever break lies between them.
#include "search/line_search.h"

#include "base/gptr.h"

#include <cstring>
#include <vector>

namespace {

using Pieces = std::vector<std::string>;

// The bytes of the line break that begins at p; 0 when none does.
gsize break_length(const gchar *p) {
    if (p[0] == '\r')
        return p[1] == '\n' ? 2 : 1;
    if (p[0] == '\n')
        return 1;
    return strncmp(p, "\xe2\x80\xa9", 3) == 0 ? 3 : 0; // U+2029, a paragraph separator
}

bool has_break(const gchar *str) {
    for (const gchar *p = str; *p; p++)
        if (break_length(p))
            return true;
    return false;
}

// The text between the line breaks: one piece more than there are breaks.
Pieces split_lines(const gchar *str) {
    Pieces pieces(1);
    for (const gchar *p = str; *p;) {
        if (gsize n = break_length(p)) {
            pieces.emplace_back();
            p += n;
        } else {
            pieces.back() += *p++;
        }
    }
    return pieces;
}

GtkTextIter line_end_of(GtkTextIter iter) {
    if (!gtk_text_iter_ends_line(&iter))
        gtk_text_iter_forward_to_line_end(&iter);
    return iter;
}

GtkTextIter line_start_of(GtkTextIter iter) {
    gtk_text_iter_set_line_offset(&iter, 0);
    return iter;
}

// The most characters of the buffer a match of piece can span. Compared case-folded, each of
// them folds to one byte at least.
gint match_span(const std::string &piece, GtkSourceSearchFlags flags) {
    if (!(flags & GTK_SOURCE_SEARCH_CASE_INSENSITIVE))
        return gint(g_utf8_strlen(piece.c_str(), -1));
    GCharPtr folded(g_utf8_casefold(piece.c_str(), -1));
    GCharPtr normal(g_utf8_normalize(folded.get(), -1, G_NORMALIZE_NFD));
    return gint(strlen(normal ? normal.get() : folded.get()));
}

// Where piece ends when it matches at's line from at on; false when it does not.
bool match_at(const GtkTextIter *at, const std::string &piece, GtkSourceSearchFlags flags,
              GtkTextIter *end) {
    if (piece.empty()) {
        *end = *at;
        return true;
    }
    GtkTextIter limit = *at;
    gtk_text_iter_forward_chars(&limit, match_span(piece, flags));
    const GtkTextIter line_end = line_end_of(*at);
    if (gtk_text_iter_compare(&limit, &line_end) > 0)
        limit = line_end;
    GtkTextIter start;
    return gtk_source_iter_forward_search(at, piece.c_str(), flags, &start, end, &limit) &&
           gtk_text_iter_equal(&start, at);
}

// The pieces after the first, on the lines after the one that line_end ends.
bool match_rest(GtkTextIter line_end, const Pieces &pieces, GtkSourceSearchFlags flags,
                GtkTextIter *end) {
    for (size_t i = 1; i < pieces.size(); i++) {
        if (gtk_text_iter_is_end(&line_end))
            return false; // no line break follows
        GtkTextIter next = line_end;
        gtk_text_iter_forward_line(&next);
        if (!match_at(&next, pieces[i], flags, &line_end))
            return false;
        if (i + 1 < pieces.size() && !gtk_text_iter_ends_line(&line_end))
            return false;
    }
    *end = line_end;
    return true;
}

// The occurrence of piece that ends the line of line_end, itself a line end, and starts at
// or after from.
bool piece_ends_line(const GtkTextIter &line_end, const GtkTextIter &from, const std::string &piece,
                     GtkSourceSearchFlags flags, GtkTextIter *s, GtkTextIter *e) {
    const GtkTextIter limit = from;
    return gtk_source_iter_backward_search(&line_end, piece.c_str(), flags, s, e, &limit) &&
           gtk_text_iter_equal(e, &line_end);
}

// The first occurrence of piece at or after from that ends a line.
bool first_piece_forward(GtkTextIter from, const std::string &piece, GtkSourceSearchFlags flags,
                         GtkTextIter *s, GtkTextIter *e) {
    if (piece.empty()) {
        *s = *e = line_end_of(from);
        return true;
    }
    while (gtk_source_iter_forward_search(&from, piece.c_str(), flags, s, e, nullptr)) {
        const GtkTextIter line_end = line_end_of(*e);
        if (gtk_text_iter_equal(e, &line_end) || piece_ends_line(line_end, *s, piece, flags, s, e))
            return true;
        if (gtk_text_iter_is_end(&line_end))
            return false;
        from = line_end;
        gtk_text_iter_forward_line(&from);
    }
    return false;
}

// The last occurrence of piece that ends a line at or before bound, itself a line end.
bool first_piece_backward(GtkTextIter bound, const std::string &piece, GtkSourceSearchFlags flags,
                          GtkTextIter *s, GtkTextIter *e) {
    if (piece.empty()) {
        *s = *e = bound;
        return true;
    }
    while (gtk_source_iter_backward_search(&bound, piece.c_str(), flags, s, e, nullptr)) {
        const GtkTextIter line_end = line_end_of(*e);
        GtkTextIter line = line_start_of(*e);
        if (gtk_text_iter_equal(e, &line_end) ||
            piece_ends_line(line_end, line, piece, flags, s, e))
            return true;
        if (!gtk_text_iter_backward_line(&line))
            return false;
        bound = line_end_of(line);
    }
    return false;
}

void store_bounds(const GtkTextIter &s, const GtkTextIter &e, GtkTextIter *match_start,
                  GtkTextIter *match_end) {
    if (match_start)
        *match_start = s;
    if (match_end)
        *match_end = e;
}

} // namespace

gboolean line_search_has_break(const gchar *str) {
    g_return_val_if_fail(str != nullptr, FALSE);
    return has_break(str);
}

gboolean line_search_forward(const GtkTextIter *iter, const gchar *str, GtkSourceSearchFlags flags,
                             GtkTextIter *match_start, GtkTextIter *match_end) {
    g_return_val_if_fail(iter != nullptr && str != nullptr, FALSE);
    if (!has_break(str))
        return gtk_source_iter_forward_search(iter, str, flags, match_start, match_end, nullptr);
    const Pieces pieces = split_lines(str);
    GtkTextIter from = *iter, s, first_end, e;
    while (first_piece_forward(from, pieces[0], flags, &s, &first_end)) {
        if (match_rest(first_end, pieces, flags, &e)) {
            store_bounds(s, e, match_start, match_end);
            return TRUE;
        }
        if (gtk_text_iter_is_end(&first_end))
            return FALSE;
        from = first_end;
        gtk_text_iter_forward_line(&from);
    }
    return FALSE;
}

gboolean line_search_backward(const GtkTextIter *iter, const gchar *str, GtkSourceSearchFlags flags,
                              GtkTextIter *match_start, GtkTextIter *match_end) {
    g_return_val_if_fail(iter != nullptr && str != nullptr, FALSE);
    if (!has_break(str))
        return gtk_source_iter_backward_search(iter, str, flags, match_start, match_end, nullptr);
    const Pieces pieces = split_lines(str);
    // A match reaches over a line break, so its first piece ends a line before iter's.
    GtkTextIter line = line_start_of(*iter), s, first_end, e;
    while (gtk_text_iter_backward_line(&line) &&
           first_piece_backward(line_end_of(line), pieces[0], flags, &s, &first_end)) {
        if (match_rest(first_end, pieces, flags, &e) && gtk_text_iter_compare(&e, iter) <= 0) {
            store_bounds(s, e, match_start, match_end);
            return TRUE;
        }
        line = line_start_of(s);
    }
    return FALSE;
}

std::string line_search_breaks_as(const gchar *text, const gchar *line_break) {
    g_return_val_if_fail(text != nullptr && line_break != nullptr, std::string());
    std::string out;
    for (const gchar *p = text; *p;) {
        if (gsize n = break_length(p)) {
            out += line_break;
            p += n;
        } else {
            out += *p++;
        }
    }
    return out;
}
