// SPDX-License-Identifier: GPL-2.0-or-later
// The document's iterator searches, with a line break of the search string matching a line
// break of the buffer in any style: LF, CR, CR LF (a document may keep its own) or U+2029.
#pragma once

#include "search/source_search.h"

#include <gtk/gtk.h>
#include <string>

// Whether str holds a line break of any style.
gboolean line_search_has_break(const gchar *str);
// A match that starts at or after iter, as gtk_source_iter_forward_search with no limit.
gboolean line_search_forward(const GtkTextIter *iter, const gchar *str, GtkSourceSearchFlags flags,
                             GtkTextIter *match_start, GtkTextIter *match_end);
// A match that ends at or before iter, as gtk_source_iter_backward_search with no limit.
gboolean line_search_backward(const GtkTextIter *iter, const gchar *str, GtkSourceSearchFlags flags,
                              GtkTextIter *match_start, GtkTextIter *match_end);
// text with each of its line breaks, of any style, written as line_break.
std::string line_search_breaks_as(const gchar *text, const gchar *line_break);
