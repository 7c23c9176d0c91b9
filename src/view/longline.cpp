// SPDX-License-Identifier: GPL-2.0-or-later
#include "view/longline.h"

#include "base/gptr.h"
#include "base/i18n.h"
#include "base/menu_items.h"
#include "base/notice.h"
#include "view/indent.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Characters whose advance bounds every other one's in the fonts people edit with.
constexpr const char *WIDE_SAMPLES[] = {"\u2014", "\u2026", "\u0416", "\u0429", "\u0428",
                                        "\u042e", "\u03c9", "\u00c6", "\u0152"};
constexpr gint MIN_TAB_CELLS = 8; // Ctrl+Tab switches between the default width and 8 or 4
constexpr char NOTICE_KEY[] = "long-line";
constexpr char RUN_TAG[] = "vellit-line-run";

struct LonglineState {
    gboolean forced = FALSE;      // the current document holds a line too wide
    gboolean told = FALSE;        // the user has been told why, for this document
    gint user_actions = 0;        // depth of begin-user-action
    gboolean check_after = FALSE; // text inserted by the user holds a line too wide
    std::string measured_font;    // the font widest_advance belongs to
    gint widest_advance = 0;
    gsize unsplit = 0; // bytes inserted since the lines were last laid out in runs
    guint split_idle = 0;
    gboolean blink_held = FALSE; // the cursor's blinking is off for a line cut into runs
    gboolean user_blink = TRUE;  // the blinking as it was before
};
LonglineState longline;

// Measured once per font: the printable ASCII characters and a few wide others, each alone on
// a line of one layout, which lays each line out as a layout of its own would be.
gint longline_widest_advance(GtkWidget *view) {
    GCharPtr font(pango_font_description_to_string(gtk_widget_get_style(view)->font_desc));
    if (longline.widest_advance > 0 && longline.measured_font == font.get())
        return longline.widest_advance;
    std::string lines;
    for (char c = ' ' + 1; c < 0x7f; c++)
        lines.append(1, c).append("\n");
    for (const char *sample : WIDE_SAMPLES)
        lines.append(sample).append("\n");
    GObjectPtr<PangoLayout> layout(gtk_widget_create_pango_layout(view, lines.c_str()));
    gint widest = 1;
    for (GSList *line = pango_layout_get_lines_readonly(layout.get()); line; line = line->next) {
        PangoRectangle logical;
        pango_layout_line_get_pixel_extents(static_cast<PangoLayoutLine *>(line->data), nullptr,
                                            &logical);
        widest = MAX(widest, logical.width);
    }
    longline.measured_font = font.get();
    longline.widest_advance = widest;
    return widest;
}

gint longline_tab_cells() {
    return MAX(get_current_tab_width(), MIN_TAB_CELLS);
}

gboolean longline_text_too_wide(GtkWidget *view, const gchar *text, gsize len) {
    return longline_too_wide(text, len, longline_widest_advance(view), longline_tab_cells());
}

gboolean longline_user_wraps() {
    return menu_get_item("/Options/Word Wrap") && menu_check_item_get_active("/Options/Word Wrap");
}

// Told once per document, in the window, without taking the keyboard.
void longline_tell_once(GtkWidget *view) {
    if (longline.told)
        return;
    longline.told = TRUE;
    // TRANSLATORS: "Word Wrap" is the item of the Options menu.
    notice_show(view, NOTICE_KEY, GTK_MESSAGE_INFO, "%s",
                _("This document has a line too long to be shown unwrapped, so it is "
                  "wrapped while it is open. Your Word Wrap setting stays as it is for "
                  "other documents."));
}

// Lines too long for the text layout. It measures a run of text of one line in a 32-bit count
// of 1/1024 pixels: a run wider than about two million pixels wraps wrongly or not at all, and
// a line without spaces is one run. A tag on every other stretch of such a line cuts it into
// runs, which the layout measures and wraps one by one.

GtkTextTag *longline_run_tag(GtkTextBuffer *buffer) {
    GtkTextTagTable *table = gtk_text_buffer_get_tag_table(buffer);
    GtkTextTag *tag = gtk_text_tag_table_lookup(table, RUN_TAG);
    return tag ? tag : gtk_text_buffer_create_tag(buffer, RUN_TAG, nullptr);
}

// A run of a line between two toggles of the tag, by character offsets.
struct LonglineRun {
    gint start, end;
    gboolean tagged;
};

// The runs of the line that begins at line that are longer than they may be; typing makes runs
// grow a little, which does no harm.
std::vector<LonglineRun> longline_long_runs(GtkTextIter line, GtkTextTag *tag) {
    std::vector<LonglineRun> runs;
    GtkTextIter end = line;
    if (!gtk_text_iter_ends_line(&end))
        gtk_text_iter_forward_to_line_end(&end);
    for (GtkTextIter at = line; gtk_text_iter_compare(&at, &end) < 0;) {
        GtkTextIter next = at;
        if (!gtk_text_iter_forward_to_tag_toggle(&next, tag) ||
            gtk_text_iter_compare(&next, &end) > 0)
            next = end;
        const LonglineRun run = {gtk_text_iter_get_offset(&at), gtk_text_iter_get_offset(&next),
                                 gtk_text_iter_has_tag(&at, tag)};
        if (run.end - run.start > 2 * LONGLINE_RUN_CHARS)
            runs.push_back(run);
        at = next;
    }
    return runs;
}

// Whether a run may end before c, which follows before: not inside a cluster of characters.
gboolean longline_may_end(gunichar before, gunichar c) {
    return !g_unichar_ismark(c) && c != 0x200D && before != 0x200D;
}

// The end of a piece of text that begins at p: a run's length on, and on past characters that
// belong to the one before; offset counts the characters passed.
const gchar *longline_piece_end(const gchar *p, gint &offset) {
    gunichar before = 0;
    for (gint n = 0; *p; n++, offset++) {
        const gunichar c = g_utf8_get_char(p);
        if (n >= LONGLINE_RUN_CHARS && longline_may_end(before, c))
            break;
        before = c;
        p = g_utf8_next_char(p);
    }
    return p;
}

// Where a long run is cut into pieces of about a run's length: an odd number of them, so that
// the first and the last keep the run's state and stay apart from its neighbours. Found in a
// copy of the run's text: iterators count their way from the start of the stretch of text they
// stand in, which is the whole line here.
std::vector<gint> longline_cuts(GtkTextBuffer *buffer, const LonglineRun &run) {
    GtkTextIter start, end;
    gtk_text_buffer_get_iter_at_offset(buffer, &start, run.start);
    gtk_text_buffer_get_iter_at_offset(buffer, &end, run.end);
    GCharPtr text(gtk_text_buffer_get_slice(buffer, &start, &end, TRUE));
    std::vector<gint> bounds = {run.start};
    gint offset = run.start;
    for (const gchar *p = text.get(); *(p = longline_piece_end(p, offset));)
        bounds.push_back(offset);
    bounds.push_back(run.end);
    if (bounds.size() % 2 == 1) // an even number of pieces: the last two become one
        bounds.erase(bounds.end() - 2);
    return bounds;
}

// Turns the tag on (or off) on the pieces 2p + 1 for p in [first, last), the middle one first.
// Each toggle splits the stretch of text it falls in, and the toolkit counts the characters of
// both halves anew: split in this order, the stretches halve each time.
void longline_flip_pieces(GtkTextBuffer *buffer, GtkTextTag *tag, const std::vector<gint> &bounds,
                          size_t first, size_t last, gboolean tagged) {
    if (first >= last)
        return;
    const size_t middle = first + (last - first) / 2;
    GtkTextIter start, end;
    gtk_text_buffer_get_iter_at_offset(buffer, &start, bounds[2 * middle + 1]);
    gtk_text_buffer_get_iter_at_offset(buffer, &end, bounds[2 * middle + 2]);
    if (tagged)
        gtk_text_buffer_remove_tag(buffer, tag, &start, &end);
    else
        gtk_text_buffer_apply_tag(buffer, tag, &start, &end);
    longline_flip_pieces(buffer, tag, bounds, first, middle, tagged);
    longline_flip_pieces(buffer, tag, bounds, middle + 1, last, tagged);
}

// Cuts the run into pieces, every other one with the tag turned the other way. Tags change no
// offsets, so the pieces are found by offset while the tagging changes the line.
void longline_cut_run(GtkTextBuffer *buffer, GtkTextTag *tag, const LonglineRun &run) {
    const std::vector<gint> bounds = longline_cuts(buffer, run);
    longline_flip_pieces(buffer, tag, bounds, 0, (bounds.size() - 1) / 2, run.tagged);
}

// The toolkit lays the cursor's whole line out anew each time the cursor blinks: on a line of
// a hundred thousand characters or more that takes a good part of a second or many seconds,
// over and over. While the document holds a line cut into runs, the cursor does not blink.
void longline_hold_blink(GtkWidget *view, gboolean hold) {
    if (hold == longline.blink_held)
        return;
    GtkSettings *settings = gtk_widget_get_settings(view);
    if (hold)
        g_object_get(settings, "gtk-cursor-blink", &longline.user_blink, nullptr);
    g_object_set(settings, "gtk-cursor-blink", hold ? FALSE : longline.user_blink, nullptr);
    longline.blink_held = hold;
}

gboolean longline_cb_split_idle(gpointer view) {
    longline.split_idle = 0;
    longline_split_runs(GTK_WIDGET(view));
    return FALSE;
}

// Before the view lays the text out, which it does at a lower priority.
void longline_split_soon(GtkWidget *view) {
    if (!longline.split_idle)
        longline.split_idle =
            g_idle_add_full(G_PRIORITY_HIGH_IDLE, longline_cb_split_idle, view, nullptr);
}

// The lines that text inserted before location touches, whole.
gboolean longline_inserted_too_wide(GtkWidget *view, GtkTextBuffer *buffer,
                                    const GtkTextIter *location, const gchar *text, gint len) {
    GtkTextIter start = *location, end = *location;
    gtk_text_iter_backward_chars(&start, gint(g_utf8_strlen(text, len)));
    gtk_text_iter_set_line_offset(&start, 0);
    if (!gtk_text_iter_ends_line(&end))
        gtk_text_iter_forward_to_line_end(&end);
    GCharPtr lines(gtk_text_buffer_get_slice(buffer, &start, &end, TRUE));
    return longline_text_too_wide(view, lines.get(), strlen(lines.get()));
}

void longline_cb_insert_text(GtkTextBuffer *buffer, GtkTextIter *location, gchar *text, gint len,
                             gpointer view) {
    // Runs are cut later: the buffer must not change while the insertion is being told.
    longline.unsplit += gsize(len);
    if (longline.forced && longline.unsplit > LONGLINE_RUN_CHARS && longline.user_actions == 0)
        longline_split_soon(GTK_WIDGET(view));
    // Loading is decided before the text comes; undo and redo bring back what this document
    // held already.
    if (longline.user_actions == 0 || longline.forced || longline.check_after)
        return;
    if (longline_inserted_too_wide(GTK_WIDGET(view), buffer, location, text, len))
        longline.check_after = TRUE;
}

void longline_cb_begin_user_action(GtkTextBuffer *) {
    longline.user_actions++;
}

// The wrap mode changes once the user's change is complete, before the view lays it out.
void longline_cb_end_user_action(GtkTextBuffer *, gpointer view) {
    if (longline.user_actions > 0)
        longline.user_actions--;
    if (longline.user_actions > 0)
        return;
    const gboolean now_forced = longline.check_after;
    if (now_forced) {
        longline.check_after = FALSE;
        longline.forced = TRUE;
        longline_apply_wrap(GTK_WIDGET(view), longline_user_wraps());
    }
    if (now_forced || (longline.forced && longline.unsplit > LONGLINE_RUN_CHARS))
        longline_split_runs(GTK_WIDGET(view));
}

// The exact count over [p, end), which holds no line feed.
gboolean cells_exceed(const gchar *p, const gchar *end, gint64 most_cells, gint64 tab) {
    gint64 cells = 0;
    while (p < end) {
        const guchar c = guchar(*p);
        if (c == '\r') {
            cells = 0;
            p++;
            continue;
        }
        if (c < 0x80) {
            cells += c == '\t' ? tab : 1;
            p++;
        } else {
            const gunichar ch = g_utf8_get_char_validated(p, end - p);
            if (ch == 0x2029 || ch == 0x2028) {
                cells = 0;
            } else {
                // Bytes that are no UTF-8 count one each, as wide as any character.
                cells += (ch < 0x80000000 && g_unichar_iswide(ch)) ? 2 : 1;
            }
            p = (ch < 0x80000000) ? g_utf8_next_char(p) : p + 1;
        }
        if (cells > most_cells)
            return TRUE;
    }
    return FALSE;
}

} // namespace

gboolean longline_too_wide(const gchar *text, gsize len, gint widest_advance, gint tab_cells) {
    g_return_val_if_fail(text != nullptr || len == 0, FALSE);
    const gint64 most_cells = LONGLINE_LIMIT_PX / MAX(widest_advance, 1);
    const gint64 tab = MAX(tab_cells, 1);
    // A line of at most this many bytes is passed over without being read: the text may be
    // large.
    const gint64 most_bytes = longline_narrow_bytes(widest_advance, tab_cells);
    const gchar *end = text + len;
    for (const gchar *line = text; line < end;) {
        auto feed = static_cast<const gchar *>(memchr(line, '\n', end - line));
        const gchar *stop = feed ? feed : end;
        if (stop - line > most_bytes && cells_exceed(line, stop, most_cells, tab))
            return TRUE;
        line = stop + 1;
    }
    return FALSE;
}

void longline_init(GtkWidget *view) {
    g_return_if_fail(GTK_IS_TEXT_VIEW(view));
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    g_signal_connect_after(buffer, "insert-text", G_CALLBACK(longline_cb_insert_text), view);
    g_signal_connect(buffer, "begin-user-action", G_CALLBACK(longline_cb_begin_user_action),
                     nullptr);
    g_signal_connect(buffer, "end-user-action", G_CALLBACK(longline_cb_end_user_action), view);
}

gint64 longline_narrow_bytes(gint widest_advance, gint tab_cells) {
    // No byte is wider than a tab.
    return LONGLINE_LIMIT_PX / MAX(widest_advance, 1) / MAX(tab_cells, 1);
}

gboolean longline_all_narrow(GtkWidget *view, gsize longest_line) {
    g_return_val_if_fail(GTK_IS_TEXT_VIEW(view), FALSE);
    return gint64(MIN(longest_line, gsize(G_MAXINT64))) <=
           longline_narrow_bytes(longline_widest_advance(view), longline_tab_cells());
}

void longline_prepare_document(GtkWidget *view, const gchar *text, gsize len, gsize longest_line) {
    g_return_if_fail(GTK_IS_TEXT_VIEW(view));
    notice_hide(view, NOTICE_KEY);
    longline_hold_blink(view, FALSE);
    longline.told = FALSE;
    longline.check_after = FALSE;
    longline.forced =
        text && !longline_all_narrow(view, longest_line) && longline_text_too_wide(view, text, len);
    longline_apply_wrap(view, longline_user_wraps());
}

void longline_check_document(GtkWidget *view) {
    g_return_if_fail(GTK_IS_TEXT_VIEW(view));
    if (longline.forced)
        return;
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    GCharPtr text(gtk_text_buffer_get_slice(buffer, &start, &end, TRUE));
    if (!longline_text_too_wide(view, text.get(), strlen(text.get())))
        return;
    longline.forced = TRUE;
    longline_apply_wrap(view, longline_user_wraps());
    longline_split_runs(view);
}

void longline_split_runs(GtkWidget *view, gint from_line) {
    g_return_if_fail(GTK_IS_TEXT_VIEW(view));
    if (longline.split_idle)
        g_source_remove(longline.split_idle);
    longline.split_idle = 0;
    longline.unsplit = 0;
    if (!longline.forced)
        return;
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    GtkTextTag *tag = longline_run_tag(buffer);
    GtkTextIter line;
    gtk_text_buffer_get_iter_at_line(buffer, &line, from_line);
    do {
        if (gtk_text_iter_get_chars_in_line(&line) <= 2 * LONGLINE_RUN_CHARS)
            continue;
        longline_hold_blink(view, TRUE);
        const gint number = gtk_text_iter_get_line(&line);
        for (const LonglineRun &run : longline_long_runs(line, tag))
            longline_cut_run(buffer, tag, run);
        gtk_text_buffer_get_iter_at_line(buffer, &line, number);
    } while (gtk_text_iter_forward_line(&line));
}

void longline_apply_wrap(GtkWidget *view, gboolean user_wraps) {
    g_return_if_fail(GTK_IS_TEXT_VIEW(view));
    GtkWrapMode mode = user_wraps ? GTK_WRAP_WORD : GTK_WRAP_NONE;
    // Breaking anywhere: a line too wide may be a single word, which word wrapping leaves
    // whole, and Pango's word-then-character wrapping takes seconds on such a word.
    if (longline.forced)
        mode = GTK_WRAP_CHAR;
    if (gtk_text_view_get_wrap_mode(GTK_TEXT_VIEW(view)) != mode)
        gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), mode);
    if (longline.forced && !user_wraps)
        longline_tell_once(view);
}

gboolean longline_forced() {
    return longline.forced;
}
