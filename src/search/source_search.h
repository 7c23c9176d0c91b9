// SPDX-License-Identifier: GPL-2.0-or-later
// Text-iterator search with an optional case-insensitive mode: the library's own when it is
// installed, else the program's implementation of the same two functions.
#pragma once

#include <gtk/gtk.h>

#ifdef HAVE_GTKSOURCEVIEW
#include <gtksourceview/gtksourceiter.h>
#else

typedef enum {
    GTK_SOURCE_SEARCH_VISIBLE_ONLY = 1 << 0,
    GTK_SOURCE_SEARCH_TEXT_ONLY = 1 << 1,
    GTK_SOURCE_SEARCH_CASE_INSENSITIVE = 1 << 2
} GtkSourceSearchFlags;

// Without GTK_SOURCE_SEARCH_CASE_INSENSITIVE these are the toolkit's iterator searches.
// With it, buffer text and str are compared case-folded and decomposed, a line break in str
// matches a line break of the buffer, and the bounds are the buffer positions of the original
// text; hidden text and embedded objects are then compared like ordinary characters.
// A forward match starts at or after iter; a backward match ends at or before it. Nothing
// that reaches past limit (or before it, going backward) is found.
gboolean gtk_source_iter_forward_search(const GtkTextIter *iter, const gchar *str,
                                        GtkSourceSearchFlags flags, GtkTextIter *match_start,
                                        GtkTextIter *match_end, const GtkTextIter *limit);
gboolean gtk_source_iter_backward_search(const GtkTextIter *iter, const gchar *str,
                                         GtkSourceSearchFlags flags, GtkTextIter *match_start,
                                         GtkTextIter *match_end, const GtkTextIter *limit);

#include <vector>

// An occurrence in a text: its bounds in bytes.
struct TextMatch {
    gsize start, end;
};
// Appends every case-insensitive occurrence of str (which holds no line break) in text, len
// bytes of whole lines, one after the other from the start: what the case-insensitive forward
// search finds there when each search starts at the end of the occurrence before.
void source_search_text_folded(const gchar *text, gsize len, const gchar *str,
                               std::vector<TextMatch> *matches);

#endif
