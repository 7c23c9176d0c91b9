// SPDX-License-Identifier: GPL-2.0-or-later
// The two iterator searches, built when the library that usually provides them is absent.
// Case-insensitive matching folds each character on its own (case folding, then canonical
// decomposition), so every folded byte can be traced back to one character of the buffer.
#include "search/source_search.h"

#include "base/gptr.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Text is fetched in pieces extended to whole lines, small at first (the next match is often
// near), then doubling up to the largest size.
constexpr gint FIRST_CHUNK_CHARS = 1 << 8;
constexpr gint CHUNK_CHARS = 1 << 16;
constexpr gunichar PARAGRAPH_SEPARATOR = 0x2029;

struct Fold {
    guint8 len = 0; // 0: not computed yet; LONG_FOLD: kept in FoldState::rest
    char bytes[15];
};
constexpr guint8 LONG_FOLD = 0xff;

struct FoldState {
    std::vector<Fold> bmp; // the folds of U+0080 to U+FFFF, filled in as they are met
    std::unordered_map<gunichar, std::string> rest;
};
FoldState fold_state;

// What a match is looked for in: the text between two iterators, where a match may begin
// only in the first scan_len bytes.
struct Chunk {
    GCharPtr text;
    gsize len = 0;
    gsize scan_len = 0;
};

struct Needle {
    std::string folded;
    gint breaks = 0;                // line breaks in it: lines past the first a match spans
    std::array<bool, 256> starts{}; // bytes that can begin a match
};

inline char ascii_fold(guchar c) {
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : char(c);
}

std::string fold_compute(gunichar u) {
    gchar buf[8];
    gint len = g_unichar_to_utf8(u, buf);
    GCharPtr folded(g_utf8_casefold(buf, len));
    GCharPtr normal(g_utf8_normalize(folded.get(), -1, G_NORMALIZE_NFD));
    return normal ? normal.get() : folded.get();
}

const std::string &fold_long(gunichar u) {
    auto it = fold_state.rest.find(u);
    if (it == fold_state.rest.end())
        it = fold_state.rest.emplace(u, fold_compute(u)).first;
    return it->second;
}

// The folded bytes of a character beyond ASCII; *out stays valid for the process.
gsize fold_char(gunichar u, const char **out) {
    if (u < 0x10000) {
        if (fold_state.bmp.empty())
            fold_state.bmp.resize(0x10000);
        Fold &f = fold_state.bmp[u];
        if (f.len == 0) {
            std::string s = fold_compute(u);
            f.len = s.size() <= sizeof f.bytes ? guint8(s.size()) : LONG_FOLD;
            if (f.len != LONG_FOLD)
                memcpy(f.bytes, s.data(), s.size());
        }
        if (f.len != LONG_FOLD) {
            *out = f.bytes;
            return f.len;
        }
    }
    const std::string &s = fold_long(u);
    *out = s.data();
    return s.size();
}

std::string fold_string(const gchar *str) {
    std::string out;
    for (const gchar *p = str; *p; p = g_utf8_next_char(p)) {
        if (guchar(*p) < 0x80) {
            out += ascii_fold(*p);
            continue;
        }
        const char *f;
        gsize len = fold_char(g_utf8_get_char(p), &f);
        out.append(f, len);
    }
    return out;
}

gint count_breaks(const std::string &s) {
    gint n = 0;
    for (const gchar *p = s.c_str(); *p; p = g_utf8_next_char(p)) {
        gunichar u = g_utf8_get_char(p);
        n += (u == '\n' || u == '\r' || u == PARAGRAPH_SEPARATOR);
    }
    return n;
}

Needle needle_new(const gchar *str) {
    Needle n;
    n.folded = fold_string(str);
    n.breaks = count_breaks(n.folded);
    for (guint c = 0; c < 0x80; ++c)
        n.starts[c] = ascii_fold(guchar(c)) == n.folded[0];
    for (guint c = 0xc0; c < 0x100; ++c)
        n.starts[c] = true; // any character beyond ASCII may fold to what the needle begins with
    return n;
}

// The end of the folded needle matched from p on, or null; the needle must end on a
// character boundary of the original text.
const char *match_at(const char *p, const char *end, const std::string &n) {
    gsize i = 0;
    while (i < n.size()) {
        if (p >= end)
            return nullptr;
        guchar c = *p;
        if (c < 0x80) {
            if (ascii_fold(c) != n[i])
                return nullptr;
            ++i;
            ++p;
            continue;
        }
        const char *f;
        gsize len = fold_char(g_utf8_get_char(p), &f);
        if (len > n.size() - i || memcmp(f, n.data() + i, len) != 0)
            return nullptr;
        i += len;
        p = g_utf8_next_char(p);
    }
    return p;
}

Chunk chunk_new(const GtkTextIter *start, const GtkTextIter *scan_end, const GtkTextIter *end) {
    Chunk c;
    c.text.reset(gtk_text_iter_get_slice(start, scan_end));
    c.scan_len = c.len = strlen(c.text.get());
    if (!gtk_text_iter_equal(scan_end, end)) {
        GCharPtr more(gtk_text_iter_get_slice(scan_end, end));
        c.text.reset(g_strconcat(c.text.get(), more.get(), nullptr));
        c.len = strlen(c.text.get());
    }
    return c;
}

// Finds the first match (or, with last, the last one) that begins in the scanned part.
bool chunk_find(const Chunk &c, const Needle &n, bool last, gsize *ms, gsize *me) {
    const char *text = c.text.get();
    const char *scan_end = text + c.scan_len;
    const char *end = text + c.len;
    bool found = false;
    for (const char *p = text; p < scan_end; ++p) {
        if (!n.starts[guchar(*p)])
            continue;
        const char *m = match_at(p, end, n.folded);
        if (!m)
            continue;
        *ms = p - text;
        *me = m - text;
        found = true;
        if (!last)
            break;
    }
    return found;
}

// The iterator as many characters past from as text holds in its first len bytes.
GtkTextIter iter_past(const GtkTextIter *from, const char *text, gsize len) {
    GtkTextIter iter = *from;
    gtk_text_iter_forward_chars(&iter, g_utf8_strlen(text, len));
    return iter;
}

void clamp_above(GtkTextIter *iter, const GtkTextIter *bound) {
    if (gtk_text_iter_compare(iter, bound) > 0)
        *iter = *bound;
}

void clamp_below(GtkTextIter *iter, const GtkTextIter *bound) {
    if (gtk_text_iter_compare(iter, bound) < 0)
        *iter = *bound;
}

// Looks in [a, b) for the start of a match that lies within [a, fetch_limit].
bool search_chunk(const GtkTextIter *a, const GtkTextIter *b, const GtkTextIter *fetch_limit,
                  const Needle &n, bool last, GtkTextIter *ms, GtkTextIter *me) {
    GtkTextIter e = *b;
    if (n.breaks > 0)
        gtk_text_iter_forward_lines(&e, n.breaks);
    clamp_above(&e, fetch_limit);
    Chunk c = chunk_new(a, b, &e);
    gsize s, t;
    if (!chunk_find(c, n, last, &s, &t))
        return false;
    *ms = iter_past(a, c.text.get(), s);
    *me = iter_past(ms, c.text.get() + s, t - s);
    return true;
}

bool fold_forward(const GtkTextIter *iter, const Needle &n, GtkTextIter *ms, GtkTextIter *me,
                  const GtkTextIter *limit) {
    GtkTextIter stop;
    if (limit)
        stop = *limit;
    else
        gtk_text_buffer_get_end_iter(gtk_text_iter_get_buffer(iter), &stop);
    GtkTextIter a = *iter;
    for (gint size = FIRST_CHUNK_CHARS; gtk_text_iter_compare(&a, &stop) < 0;
         size = std::min(size * 2, CHUNK_CHARS)) {
        GtkTextIter b = a;
        gtk_text_iter_forward_chars(&b, size);
        if (!gtk_text_iter_starts_line(&b))
            gtk_text_iter_forward_line(&b);
        clamp_above(&b, &stop);
        if (search_chunk(&a, &b, &stop, n, false, ms, me))
            return true;
        a = b;
    }
    return false;
}

bool fold_backward(const GtkTextIter *iter, const Needle &n, GtkTextIter *ms, GtkTextIter *me,
                   const GtkTextIter *limit) {
    GtkTextIter stop;
    if (limit)
        stop = *limit;
    else
        gtk_text_buffer_get_start_iter(gtk_text_iter_get_buffer(iter), &stop);
    GtkTextIter b = *iter;
    for (gint size = FIRST_CHUNK_CHARS; gtk_text_iter_compare(&b, &stop) > 0;
         size = std::min(size * 2, CHUNK_CHARS)) {
        GtkTextIter a = b;
        gtk_text_iter_backward_chars(&a, size);
        gtk_text_iter_set_line_offset(&a, 0);
        clamp_below(&a, &stop);
        if (search_chunk(&a, &b, iter, n, true, ms, me))
            return true;
        b = a;
    }
    return false;
}

GtkTextSearchFlags text_flags(GtkSourceSearchFlags flags) {
    guint out = 0;
    if (flags & GTK_SOURCE_SEARCH_VISIBLE_ONLY)
        out |= GTK_TEXT_SEARCH_VISIBLE_ONLY;
    if (flags & GTK_SOURCE_SEARCH_TEXT_ONLY)
        out |= GTK_TEXT_SEARCH_TEXT_ONLY;
    return GtkTextSearchFlags(out);
}

void store_bounds(const GtkTextIter &s, const GtkTextIter &e, GtkTextIter *match_start,
                  GtkTextIter *match_end) {
    if (match_start)
        *match_start = s;
    if (match_end)
        *match_end = e;
}

} // namespace

void source_search_text_folded(const gchar *text, gsize len, const gchar *str,
                               std::vector<TextMatch> *matches) {
    g_return_if_fail(text != nullptr && str != nullptr && *str && matches);
    const Needle n = needle_new(str);
    const char *end = text + len;
    for (const char *p = text; p < end; ++p) {
        if (!n.starts[guchar(*p)])
            continue;
        if (const char *m = match_at(p, end, n.folded)) {
            matches->push_back({gsize(p - text), gsize(m - text)});
            p = m - 1;
        }
    }
}

gboolean gtk_source_iter_forward_search(const GtkTextIter *iter, const gchar *str,
                                        GtkSourceSearchFlags flags, GtkTextIter *match_start,
                                        GtkTextIter *match_end, const GtkTextIter *limit) {
    g_return_val_if_fail(iter != nullptr, FALSE);
    g_return_val_if_fail(str != nullptr, FALSE);
    if (!(flags & GTK_SOURCE_SEARCH_CASE_INSENSITIVE) || *str == '\0')
        return gtk_text_iter_forward_search(iter, str, text_flags(flags), match_start, match_end,
                                            limit);
    g_return_val_if_fail(g_utf8_validate(str, -1, nullptr), FALSE);
    GtkTextIter s, e;
    if (!fold_forward(iter, needle_new(str), &s, &e, limit))
        return FALSE;
    store_bounds(s, e, match_start, match_end);
    return TRUE;
}

gboolean gtk_source_iter_backward_search(const GtkTextIter *iter, const gchar *str,
                                         GtkSourceSearchFlags flags, GtkTextIter *match_start,
                                         GtkTextIter *match_end, const GtkTextIter *limit) {
    g_return_val_if_fail(iter != nullptr, FALSE);
    g_return_val_if_fail(str != nullptr, FALSE);
    if (!(flags & GTK_SOURCE_SEARCH_CASE_INSENSITIVE) || *str == '\0')
        return gtk_text_iter_backward_search(iter, str, text_flags(flags), match_start, match_end,
                                             limit);
    g_return_val_if_fail(g_utf8_validate(str, -1, nullptr), FALSE);
    GtkTextIter s, e;
    if (!fold_backward(iter, needle_new(str), &s, &e, limit))
        return FALSE;
    store_bounds(s, e, match_start, match_end);
    return TRUE;
}
