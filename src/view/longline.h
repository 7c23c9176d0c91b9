// SPDX-License-Identifier: GPL-2.0-or-later
// Lines too wide for the X server: its coordinates are 16 bits, so a line wider than about
// 32,000 pixels is drawn as garbage. A document holding one is shown wrapped.
#pragma once

#include <gtk/gtk.h>

// Widest line, in pixels, that is drawn unwrapped.
constexpr gint LONGLINE_LIMIT_PX = 32000;
// Characters of a run: the view lays out a line of a document shown wrapped for a line too
// wide in runs of about this many characters, so that the toolkit can measure each.
constexpr gint LONGLINE_RUN_CHARS = 8192;

// Whether a line of text (len bytes) would be wider than the limit, each character taken as
// widest_advance pixels (a wide East Asian one as two) and a tab as tab_cells characters.
gboolean longline_too_wide(const gchar *text, gsize len, gint widest_advance, gint tab_cells);
// The most bytes a line can hold and never be too wide, with the same measures.
gint64 longline_narrow_bytes(gint widest_advance, gint tab_cells);

// Connects the checks of inserted text to the view's buffer; called once.
void longline_init(GtkWidget *view);
// Whether lines of longest_line bytes are never too wide for the view, with its font.
gboolean longline_all_narrow(GtkWidget *view, gsize longest_line);
// Called before text (len bytes) becomes the view's new document: decides, with the view's
// font, whether that document is shown wrapped. longest_line, when known, is the length in
// bytes of its longest line: a text whose lines are all short is not read again.
void longline_prepare_document(GtkWidget *view, const gchar *text, gsize len,
                               gsize longest_line = G_MAXSIZE);
// Checks the whole document again, after a change of the font.
void longline_check_document(GtkWidget *view);
// Cuts the lines longer than a run into runs, in a document shown wrapped for a line too wide,
// and stops the cursor's blinking while the document holds such a line; called once the text
// of a new document is in the buffer, before the view shows it. Later changes are cut on their
// own, before the view lays them out. Text put in at the end cuts its lines from from_line on.
void longline_split_runs(GtkWidget *view, gint from_line = 0);
// Sets the view's wrap mode from the user's Word Wrap choice, or wraps regardless while the
// document holds a line too wide.
void longline_apply_wrap(GtkWidget *view, gboolean user_wraps);
// Whether the current document is wrapped because of a line too wide.
gboolean longline_forced();
