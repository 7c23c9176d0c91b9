// SPDX-License-Identifier: GPL-2.0-or-later
#include "view/linenum.h"

#include "base/gptr.h"

namespace {

// Pixel geometry of the margin, measured from the left edge of the border window.
constexpr gint MARGIN_EXTRA = 7;     // margin width beyond the number column
// The strip begins two pixels after the numbers end and reaches the margin's outer edge: with a
// number column of 20 pixels the digits end at 23, the strip covers 25 to 27, and the margin is 27
// wide. Changing one of these constants alone makes the parts overlap or leaves a gap.
constexpr gint NUMBER_RIGHT = 3;     // right edge of the numbers beyond the number column
constexpr gint STRIP_OFFSET = 5;     // the strip's left edge beyond the number column
constexpr gint STRIP_WIDTH = 2;      // also the whole margin while the numbers are hidden
constexpr gint MIN_LINE_COUNT = 99;  // the column is at least two digits wide
// The longest value, -2147483648, takes 11 characters, and the terminating null makes 12.
constexpr gsize NUMBER_BUFSIZE = 12; // every gint, sign included

// One state for the whole process, not one per view. The width is measured again at each drawing
// of the numbers, and show_line_numbers reads the latest one.
struct LinenumState {
    gint visible = 0;
    gint min_number_width = 0;
};
LinenumState linenum;

// The line counts from 0, as GTK does; draw_numbers adds the one.
struct NumberedLine {
    gint y; // buffer coordinates
    gint line;
};

// TRUE frees the elements along with the array header.
struct GArrayDeleter {
    void operator()(GArray *a) const { g_array_free(a, TRUE); }
};
using LineArrayPtr = std::unique_ptr<GArray, GArrayDeleter>;

gint layout_pixel_width(PangoLayout *layout) {
    gint width = 0;
    pango_layout_get_pixel_size(layout, &width, nullptr);
    return width;
}

// Four spaces in the view's current font set the least width of the number column.
gint compute_min_number_width(GtkWidget *view) {
    GCharPtr spaces(g_strnfill(4, ' '));
    GObjectPtr<PangoLayout> layout(gtk_widget_create_pango_layout(view, spaces.get()));
    return layout_pixel_width(layout.get());
}

void format_number(gchar (&text)[NUMBER_BUFSIZE], gint number) {
    g_snprintf(text, sizeof text, "%d", number);
}

// g_array_append_val takes the address of its argument, so the entry has to be a variable.
void add_line(GArray *lines, gint y, gint line) {
    NumberedLine entry = {y, line};
    g_array_append_val(lines, entry);
}

// The lines whose rows meet [top, bottom), in buffer coordinates.
LineArrayPtr collect_lines(GtkTextView *view, gint top, gint bottom) {
    LineArrayPtr lines(g_array_new(FALSE, FALSE, sizeof(NumberedLine)));
    GtkTextIter iter;
    gint y = 0, height = 0;
    // The line found may begin above top, so the first y can be less than top.
    gtk_text_view_get_line_at_y(view, &iter, top, nullptr);
    while (!gtk_text_iter_is_end(&iter)) {
        gtk_text_view_get_line_yrange(view, &iter, &y, &height);
        add_line(lines.get(), y, gtk_text_iter_get_line(&iter));
        if (bottom <= y + height)
            return lines;
        gtk_text_iter_forward_line(&iter);
    }
    // The end iterator's line is the empty last line after a final line break.
    const gint last = gtk_text_iter_get_line(&iter);
    if (lines->len == 0 || g_array_index(lines.get(), NumberedLine, lines->len - 1).line != last) {
        gtk_text_view_get_line_yrange(view, &iter, &y, &height);
        add_line(lines.get(), y, last);
    }
    return lines;
}

// Measures the line count itself as text, so 1234 lines give the width of "1234", and up to 99
// lines that of "99".
gint compute_number_column(GtkWidget *view) {
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    gchar text[NUMBER_BUFSIZE];
    format_number(text, MAX(gtk_text_buffer_get_line_count(buffer), MIN_LINE_COUNT));
    GObjectPtr<PangoLayout> layout(gtk_widget_create_pango_layout(view, text));
    const gint digits_width = layout_pixel_width(layout.get());
    linenum.min_number_width = compute_min_number_width(view);
    return MAX(digits_width, linenum.min_number_width);
}

// The caller owns the layout. The layout keeps its own reference to the attribute list, which is
// why the local one is dropped.
PangoLayout *create_number_layout(GtkWidget *view) {
    PangoLayout *layout = gtk_widget_create_pango_layout(view, nullptr);
    const GdkColor &color = gtk_widget_get_style(view)->text_aa[GTK_STATE_NORMAL];
    PangoAttrList *attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_foreground_new(color.red, color.green, color.blue));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
    return layout;
}

void draw_numbers(GtkWidget *widget, GdkWindow *window, GArray *lines, gint number_column) {
    GtkTextView *view = GTK_TEXT_VIEW(widget);
    GObjectPtr<PangoLayout> layout(create_number_layout(widget));
    GtkStyle *style = gtk_widget_get_style(widget);
    for (guint i = 0; i < lines->len; ++i) {
        const NumberedLine &entry = g_array_index(lines, NumberedLine, i);
        gint x = 0, y = 0;
        // Only y is wanted from the conversion; x is overwritten below.
        gtk_text_view_buffer_to_window_coords(view, GTK_TEXT_WINDOW_LEFT, 0, entry.y, &x, &y);
        gchar text[NUMBER_BUFSIZE];
        format_number(text, entry.line + 1);
        pango_layout_set_text(layout.get(), text, -1);
        // Aligns right: in a column of 20 pixels, a number 8 wide starts at 15 and ends at 23.
        x = number_column + NUMBER_RIGHT - layout_pixel_width(layout.get());
        gtk_paint_layout(style, window, gtk_widget_get_state(widget), FALSE, nullptr, widget,
                         nullptr, x, y, layout.get());
    }
}

// Numbers the exposed lines of the left window; returns the number column's width.
gint expose_numbers(GtkWidget *widget, GdkEventExpose *event) {
    GtkTextView *view = GTK_TEXT_VIEW(widget);
    gint x = 0, top = 0, bottom = 0;
    gtk_text_view_window_to_buffer_coords(view, GTK_TEXT_WINDOW_LEFT, 0, event->area.y, &x, &top);
    gtk_text_view_window_to_buffer_coords(view, GTK_TEXT_WINDOW_LEFT, 0,
                                          event->area.y + event->area.height, &x, &bottom);
    LineArrayPtr lines = collect_lines(view, top, bottom);
    const gint number_column = compute_number_column(widget);
    // The margin follows the line count and the font from here, at each drawing, so no other code
    // has to resize it when the text grows.
    gtk_text_view_set_border_window_size(view, GTK_TEXT_WINDOW_LEFT, number_column + MARGIN_EXTRA);
    draw_numbers(widget, event->window, lines.get(), number_column);
    return number_column;
}

void fill_strip(GtkWidget *widget, GdkWindow *window, gint x) {
    gint width = 0, height = 0;
    gdk_drawable_get_size(window, &width, &height);
    cairo_t *cr = gdk_cairo_create(window);
    gdk_cairo_set_source_color(cr, &gtk_widget_get_style(widget)->base[GTK_STATE_NORMAL]);
    cairo_rectangle(cr, x, 0, STRIP_WIDTH, height);
    cairo_fill(cr);
    cairo_destroy(cr);
}

// Runs before the view's own drawing, which follows in every case.
gboolean linenum_cb_expose_event(GtkWidget *widget, GdkEventExpose *event, gpointer) {
    gint strip_x = 0;
    if (linenum.visible) {
        GdkWindow *left = gtk_text_view_get_window(GTK_TEXT_VIEW(widget), GTK_TEXT_WINDOW_LEFT);
        // A text view has several windows, each with its own expose events, and the numbers belong
        // in the left one alone.
        if (event->window != left)
            return FALSE;
        strip_x = expose_numbers(widget, event) + STRIP_OFFSET;
    }
    fill_strip(widget, event->window, strip_x);
    return FALSE;
}

} // namespace

// To be called once per view, since each call connects another handler. The width measured here
// serves the first show_line_numbers that turns the numbers on.
void linenum_init(GtkWidget *view) {
    g_return_if_fail(GTK_IS_TEXT_VIEW(view));
    linenum.min_number_width = compute_min_number_width(view);
    g_signal_connect(view, "expose-event", G_CALLBACK(linenum_cb_expose_event), nullptr);
    show_line_numbers(view, FALSE);
}

void show_line_numbers(GtkWidget *view, gboolean visible) {
    g_return_if_fail(GTK_IS_TEXT_VIEW(view));
    linenum.visible = visible ? 1 : 0;
    // A provisional width when shown, as the line count is not looked at; the next drawing of the
    // margin sets the exact one.
    const gint width = visible ? linenum.min_number_width + MARGIN_EXTRA : STRIP_WIDTH;
    gtk_text_view_set_border_window_size(GTK_TEXT_VIEW(view), GTK_TEXT_WINDOW_LEFT, width);
}
