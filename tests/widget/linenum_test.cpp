// SPDX-License-Identifier: GPL-2.0-or-later
// The line-number margin of the main view: its width, and what it paints, read back from the
// X server.
#include "base/gptr.h"
#include "base/menu_items.h"
#include "support/editor_fixture.h"
#include "support/watchdog.h"
#include "view/linenum.h"

#include <string>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELLIT_HAS_ASAN 1
#endif
#endif
#ifndef VELLIT_HAS_ASAN
#define VELLIT_HAS_ASAN 0
#endif

namespace {

constexpr gint HIDDEN_WIDTH = 2;

guint32 rgb(const GdkColor &c) {
    return (guint32(c.red >> 8) << 16) | (guint32(c.green >> 8) << 8) | guint32(c.blue >> 8);
}

// The left border window's pixels, as the X server holds them.
class Snapshot {
  public:
    explicit Snapshot(GdkWindow *window) {
        gint w = 0, h = 0;
        gdk_drawable_get_size(window, &w, &h);
        pixbuf_.reset(gdk_pixbuf_get_from_drawable(nullptr, window, nullptr, 0, 0, 0, 0, w, h));
    }
    gint width() const { return gdk_pixbuf_get_width(pixbuf_.get()); }
    gint height() const { return gdk_pixbuf_get_height(pixbuf_.get()); }
    guint32 at(gint x, gint y) const {
        const guchar *p = gdk_pixbuf_get_pixels(pixbuf_.get()) +
                          y * gdk_pixbuf_get_rowstride(pixbuf_.get()) +
                          x * gdk_pixbuf_get_n_channels(pixbuf_.get());
        return (guint32(p[0]) << 16) | (guint32(p[1]) << 8) | p[2];
    }
    // Whether any pixel in columns [x0, x1) and rows [y0, y1) differs from colour.
    bool differs(gint x0, gint x1, gint y0, gint y1, guint32 colour) const {
        for (gint y = MAX(y0, 0); y < MIN(y1, height()); ++y)
            for (gint x = MAX(x0, 0); x < MIN(x1, width()); ++x)
                if (at(x, y) != colour)
                    return true;
        return false;
    }
    bool contains(gint x0, gint x1, gint y0, gint y1, guint32 colour) const {
        for (gint y = MAX(y0, 0); y < MIN(y1, height()); ++y)
            for (gint x = MAX(x0, 0); x < MIN(x1, width()); ++x)
                if (at(x, y) == colour)
                    return true;
        return false;
    }

  private:
    GObjectPtr<GdkPixbuf> pixbuf_;
};

class LinenumTest : public EditorTest {
  protected:
    // The margin keeps the four-space width of the font it last drew with: each test starts
    // from the view's own font, measured by one drawing of the numbers.
    void SetUp() override {
        EditorTest::SetUp();
        gtk_widget_modify_font(view(), nullptr);
        set_numbers(true);
        draw();
        set_numbers(false);
    }
    void TearDown() override {
        set_numbers(false);
        gtk_widget_modify_font(view(), nullptr);
        gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view()), GTK_WRAP_NONE);
        EditorTest::TearDown();
    }

    // Through the menu item, as the user does it.
    static void set_numbers(bool shown) {
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(menu_get_item("/Options/Line Numbers")),
                                       shown);
    }
    void set_font(const char *name) {
        PangoFontDescription *desc = pango_font_description_from_string(name);
        gtk_widget_modify_font(view(), desc);
        pango_font_description_free(desc);
    }
    gint margin_width() const {
        return gtk_text_view_get_border_window_size(GTK_TEXT_VIEW(view()), GTK_TEXT_WINDOW_LEFT);
    }
    GdkWindow *left_window() const {
        return gtk_text_view_get_window(GTK_TEXT_VIEW(view()), GTK_TEXT_WINDOW_LEFT);
    }
    // Exposes the view until the margin keeps its width (a wider column takes one more round).
    void draw() {
        for (int round = 0; round < 5; ++round) {
            const gint before = margin_width();
            gtk_widget_queue_draw(view());
            flush();
            gdk_window_process_all_updates();
            flush();
            if (margin_width() == before && round > 0)
                return;
        }
    }
    gint text_width(const std::string &s) {
        GObjectPtr<PangoLayout> layout(gtk_widget_create_pango_layout(view(), s.c_str()));
        gint w = 0;
        pango_layout_get_pixel_size(layout.get(), &w, nullptr);
        return w;
    }
    gint number_column(int digits) {
        return MAX(text_width(std::string(digits, '0')), text_width("    "));
    }
    GtkStyle *style() const { return gtk_widget_get_style(view()); }
    // The rows of a buffer line in left-window coordinates.
    void line_rows(gint line, gint *top, gint *bottom) {
        GtkTextIter iter;
        gtk_text_buffer_get_iter_at_line(buffer(), &iter, line);
        gint y = 0, h = 0, x = 0;
        gtk_text_view_get_line_yrange(GTK_TEXT_VIEW(view()), &iter, &y, &h);
        gtk_text_view_buffer_to_window_coords(GTK_TEXT_VIEW(view()), GTK_TEXT_WINDOW_LEFT, 0, y, &x,
                                              top);
        *bottom = *top + h;
    }
};

std::string lines_of(int n) {
    std::string s;
    for (int i = 1; i <= n; ++i)
        s += "x" + std::string(i < n ? "\n" : "");
    return s;
}

TEST_F(LinenumTest, MarginWidthFollowsTheDigitsOfTheLineCount) {
    // In Monospace four spaces are as wide as four digits; in Sans as two.
    struct Case {
        const char *font;
        int lines;
        int digits;
    } cases[] = {
        {"Monospace 10", 1, 2},     {"Monospace 10", 5, 2}, {"Monospace 10", 100, 3},
        {"Monospace 10", 10000, 5}, {"Sans 10", 1, 2},      {"Sans 10", 5, 2},
        {"Sans 10", 100, 3},        {"Sans 10", 10000, 5},
    };
    set_numbers(true);
    for (const Case &c : cases) {
        set_font(c.font);
        set_text(c.lines == 1 ? "" : lines_of(c.lines));
        draw();
        EXPECT_EQ(margin_width(), number_column(c.digits) + 7) << c.font << ", " << c.lines;
    }
    set_numbers(false);
    EXPECT_EQ(margin_width(), HIDDEN_WIDTH);
    draw();
    EXPECT_EQ(margin_width(), HIDDEN_WIDTH);
}

TEST_F(LinenumTest, ShowingAgainStartsAtFourSpacesThenWidens) {
    set_font("Sans 10");
    set_numbers(true);
    draw(); // measures the four spaces in this font
    set_numbers(false);
    set_text(lines_of(10000));
    set_numbers(true);
    EXPECT_EQ(margin_width(), text_width("    ") + 7);
    draw();
    EXPECT_EQ(margin_width(), number_column(5) + 7);
    // Losing digits narrows the margin at the next drawing.
    set_text(lines_of(3));
    draw();
    EXPECT_EQ(margin_width(), number_column(2) + 7);
}

TEST_F(LinenumTest, LargerFontWidensTheMargin) {
    set_font("Monospace 10");
    set_text(lines_of(20));
    set_numbers(true);
    draw();
    const gint small = margin_width();
    set_font("Monospace 20");
    draw();
    EXPECT_GT(margin_width(), small);
    EXPECT_EQ(margin_width(), number_column(2) + 7);
}

TEST_F(LinenumTest, HiddenMarginIsAStripOfTheTextBackground) {
    set_text("one\ntwo");
    set_numbers(false);
    draw();
    Snapshot shot(left_window());
    ASSERT_EQ(shot.width(), HIDDEN_WIDTH);
    EXPECT_FALSE(
        shot.differs(0, HIDDEN_WIDTH, 0, shot.height(), rgb(style()->base[GTK_STATE_NORMAL])));
}

TEST_F(LinenumTest, NumbersStripAndGapArePaintedInTheirColours) {
    set_font("Monospace 10");
    set_text("one\ntwo\n"); // three lines: the empty one after the last line break is numbered
    set_numbers(true);
    draw();
    const gint column = number_column(2);
    Snapshot shot(left_window());
    ASSERT_EQ(shot.width(), column + 7);
    const guint32 bg = rgb(style()->bg[GTK_STATE_NORMAL]);
    const guint32 base = rgb(style()->base[GTK_STATE_NORMAL]);
    const guint32 text_aa = rgb(style()->text_aa[GTK_STATE_NORMAL]);

    EXPECT_FALSE(shot.differs(column + 5, column + 7, 0, shot.height(), base)) << "strip";
    EXPECT_FALSE(shot.differs(column + 3, column + 5, 0, shot.height(), bg)) << "gap";
    gint top = 0, bottom = 0;
    for (gint line = 0; line < 3; ++line) {
        line_rows(line, &top, &bottom);
        EXPECT_TRUE(shot.contains(0, column + 3, top, bottom, text_aa)) << "line " << line;
    }
    // Nothing below the last line.
    EXPECT_FALSE(shot.differs(0, column + 3, bottom, shot.height(), bg));
}

TEST_F(LinenumTest, NumbersAreRightAligned) {
    set_font("Monospace 10");
    set_text(lines_of(12));
    set_numbers(true);
    draw();
    const gint column = number_column(2);
    Snapshot shot(left_window());
    const guint32 bg = rgb(style()->bg[GTK_STATE_NORMAL]);
    const gint digit = text_width("0");
    gint top = 0, bottom = 0;
    // "9" takes one digit's width left of the numbers' right edge, "10" two.
    for (gint line : {8, 9}) {
        line_rows(line, &top, &bottom);
        const gint left = column + 3 - digit * (line + 1 >= 10 ? 2 : 1);
        EXPECT_FALSE(shot.differs(0, left, top, bottom, bg)) << "line " << line;
        EXPECT_TRUE(shot.differs(left, column + 3, top, bottom, bg)) << "line " << line;
    }
}

TEST_F(LinenumTest, WrappedLineIsNumberedOnceAtItsFirstRow) {
    set_font("Monospace 10");
    std::string long_line;
    for (int i = 0; i < 60; ++i)
        long_line += "word ";
    set_text(long_line + "\nshort");
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view()), GTK_WRAP_WORD);
    set_numbers(true);
    draw();
    GtkTextIter start;
    gtk_text_buffer_get_start_iter(buffer(), &start);
    GdkRectangle first_row;
    gtk_text_view_get_iter_location(GTK_TEXT_VIEW(view()), &start, &first_row);

    const gint column = number_column(2);
    Snapshot shot(left_window());
    const guint32 bg = rgb(style()->bg[GTK_STATE_NORMAL]);
    gint top = 0, bottom = 0;
    line_rows(0, &top, &bottom);
    ASSERT_GT(bottom - top, 2 * first_row.height) << "the long line does not wrap";
    EXPECT_TRUE(shot.differs(0, column + 3, top, top + first_row.height, bg));
    EXPECT_FALSE(shot.differs(0, column + 3, top + first_row.height, bottom, bg));
    line_rows(1, &top, &bottom);
    EXPECT_TRUE(shot.differs(0, column + 3, top, bottom, bg));
}

// Eight digits and more are shown whole, in a margin wide enough for them.
TEST_F(LinenumTest, TenMillionLinesAreNumberedWhole) {
#if defined(__SANITIZE_ADDRESS__) || VELLIT_HAS_ASAN
    // Ten million lines in the toolkit's buffer take minutes and gigabytes under the
    // sanitizer's allocator; the numbers' formatting is checked in the ordinary build.
    GTEST_SKIP() << "too large for the sanitizer build";
#endif
    watchdog_allow(300); // a loaded machine takes long to build the buffer
    set_font("Monospace 10");
    set_text(std::string(9999999, '\n')); // lines 1 to 10,000,000
    set_numbers(true);
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(buffer(), &end);
    gtk_text_buffer_place_cursor(buffer(), &end);
    gtk_text_view_scroll_to_mark(GTK_TEXT_VIEW(view()), gtk_text_buffer_get_insert(buffer()), 0.0,
                                 TRUE, 0.0, 1.0);
    // A few rounds of the main loop, not the view's validation of every line height in idle
    // time, which takes a minute here.
    for (int round = 0; round < 3; ++round) {
        gtk_widget_queue_draw(view());
        for (int i = 0; i < 20 && gtk_events_pending(); ++i)
            gtk_main_iteration_do(FALSE);
        gdk_window_process_all_updates();
    }
    const gint column = number_column(8);
    ASSERT_EQ(margin_width(), column + 7);
    Snapshot shot(left_window());
    const guint32 bg = rgb(style()->bg[GTK_STATE_NORMAL]);
    const gint digit = text_width("0");
    gint top = 0, bottom = 0;
    line_rows(9999999, &top, &bottom);
    ASSERT_GE(top, 0);
    ASSERT_LE(bottom, shot.height());
    const gint left = column + 3 - 8 * digit;
    EXPECT_TRUE(shot.differs(left, left + digit, top, bottom, bg)) << "first digit missing";
    EXPECT_FALSE(shot.differs(0, left, top, bottom, bg));
}

} // namespace
