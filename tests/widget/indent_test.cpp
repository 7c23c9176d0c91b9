// SPDX-License-Identifier: GPL-2.0-or-later
// Indentation through the real keys: Return with Auto Indent, block indent and unindent with
// Tab and Shift+Tab, the Ctrl+Tab width toggle and the pixel tab stops of the view's font.
#include "support/edit_helpers.h"
#include "support/editor_fixture.h"
#include "view/indent.h"
#include "view/undo.h"

#include <gdk/gdkkeysyms.h>
#include <string>

namespace {

// Checks indentation by loading a text, sending keys to the view and comparing the buffer, cursor
// and selection with expected values, then undoing to see the old text come back. Tab stops are
// checked another way: the x position after a tab must equal the width of that many spaces, both
// measured in the view's current font. The tests change auto indent, the default tab width and the
// font, so TearDown puts these back before the next test.
class IndentTest : public EditorTest {
  protected:
    void TearDown() override {
        set_auto_indent(false);
        indent_set_default_tab_width(8);
        gtk_widget_modify_font(view(), nullptr);
        // Comes after the font reset because tab stops are pixel positions that depend on the
        // font. The base TearDown runs last, as these calls still need the view.
        indent_refresh_tab_width(view());
        EditorTest::TearDown();
    }
    gint chars(const std::string &s) { return gint(g_utf8_strlen(s.c_str(), -1)); }
    // Where the selection runs, as (insert, selection bound) offsets.
    std::pair<gint, gint> selection_marks() {
        GtkTextIter insert, bound;
        gtk_text_buffer_get_iter_at_mark(buffer(), &insert, gtk_text_buffer_get_insert(buffer()));
        gtk_text_buffer_get_iter_at_mark(buffer(), &bound,
                                         gtk_text_buffer_get_selection_bound(buffer()));
        return {gtk_text_iter_get_offset(&insert), gtk_text_iter_get_offset(&bound)};
    }
    // The width in pixels of n spaces in the view's font, laid out as one string.
    gint spaces_width(gint n) {
        // One string is rounded to whole pixels once; multiplying the rounded width of a single
        // space could drift away from the tab stop.
        PangoLayout *layout = gtk_widget_create_pango_layout(view(), std::string(n, ' ').c_str());
        gint width = 0;
        pango_layout_get_pixel_size(layout, &width, nullptr);
        g_object_unref(layout);
        return width;
    }
    // The x position of the character after a leading tab.
    gint x_after_tab() {
        load_document("\tX");
        flush();
        GtkTextIter iter;
        // Offset 0 is the tab itself; offset 1 is the X, whose left edge lies where the tab ends.
        gtk_text_buffer_get_iter_at_offset(buffer(), &iter, 1);
        GdkRectangle rect;
        gtk_text_view_get_iter_location(GTK_TEXT_VIEW(view()), &iter, &rect);
        return rect.x;
    }
};

// Only white space left of the cursor is copied, and the rest of the line moves down behind it.
// With the cursor at 2 in "    ab", two spaces are copied and the two right of the cursor follow,
// so the new line again has four.
TEST_F(IndentTest, ReturnCopiesIndentationBeforeTheCursor) {
    struct Case {
        const char *name;
        const char *line;
        gint cursor; // -1: end of line
        const char *after;
    } cases[] = {
        {"two tabs and a space", "\t\t x", -1, "\t\t x\n\t\t "},
        {"cursor inside the indentation", "    ab", 2, "  \n    ab"},
        {"cursor at the line start", "\tab", 0, "\n\tab"},
        {"non-breaking space", "\u00a0ab", -1, "\u00a0ab\n\u00a0"},
        {"no indentation", "ab", -1, "ab\n"},
        {"white space only is kept", "  ", -1, "  \n  "},
        {"second line of two", "x\n\ty", -1, "x\n\ty\n\t"},
    };
    set_auto_indent(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        load_document(c.line);
        place_cursor(c.cursor < 0 ? chars(c.line) : c.cursor);
        send_key(GDK_Return);
        EXPECT_EQ(text(), c.after);
        // The text only grows here, so the difference in length is the line break plus the copied
        // indentation. With the cursor at 2 inside "    ab" that is 3 characters, and the cursor
        // must end at 5.
        const gint inserted = chars(c.after) - chars(c.line);
        EXPECT_EQ(cursor_offset(), (c.cursor < 0 ? chars(c.line) : c.cursor) + inserted);
        // A single undo must take back the line break and the indentation together.
        undo_undo(buffer());
        EXPECT_EQ(text(), c.line);
    }
}

TEST_F(IndentTest, ReturnOverSelectionUndoesStepByStep) {
    set_auto_indent(true);
    load_document("  abcdef");
    // Selects "cd". Return first deletes it and then inserts the break with two spaces, which
    // makes two undo steps, taken back in reverse order.
    select_range(4, 6);
    send_key(GDK_Return);
    ASSERT_EQ(text(), "  ab\n  ef");
    undo_undo(buffer());
    EXPECT_EQ(text(), "  abef");
    undo_undo(buffer());
    EXPECT_EQ(text(), "  abcdef");
    // With both steps undone, new typing must form a step of its own: one undo removes the "z" and
    // nothing else.
    place_cursor(0);
    type_text("z");
    EXPECT_EQ(text(), "z  abcdef");
    undo_undo(buffer());
    EXPECT_EQ(text(), "  abcdef");
}

TEST_F(IndentTest, BlockIndentTakesWholeLinesAndKeepsCursorSide) {
    const std::string lines = "l0\nline1\nline2\nline3\nl4\n";
    const std::string indented = "l0\n\tline1\n\tline2\nline3\nl4\n";
    // Offsets in the text before indenting. The selection from 5 to 17 touches line3, yet only
    // line1 and line2 gain a tab; afterwards it runs from the start of line1 to the start of
    // line3, which the two tabs move from 15 to 17.
    const gint line1 = 3, mid1 = 5, line3 = 15, mid3 = 17;
    struct Case {
        gint insert, bound;
        std::pair<gint, gint> after; // (insert, bound) with the two tabs added
    } cases[] = {
        {mid3, mid1, {line3 + 2, line1}}, // cursor on the end side
        {mid1, mid3, {line1, line3 + 2}}, // cursor on the start side
    };
    for (const auto &c : cases) {
        load_document(lines);
        GtkTextIter insert, bound;
        gtk_text_buffer_get_iter_at_offset(buffer(), &insert, c.insert);
        gtk_text_buffer_get_iter_at_offset(buffer(), &bound, c.bound);
        // The first iterator becomes the cursor and the second the selection bound, so each case
        // fixes which side the cursor is on.
        gtk_text_buffer_select_range(buffer(), &insert, &bound);
        send_key(GDK_Tab);
        EXPECT_EQ(text(), indented);
        EXPECT_EQ(selection_marks(), c.after);
        undo_undo(buffer());
        EXPECT_EQ(text(), lines);
    }
}

// One level is at most tab_width spaces, or one tab, or one wide space. Ten spaces at width 4
// leave six; in "  \tx" the two spaces go and the tab after them stays.
TEST_F(IndentTest, UnindentRemovesOneLevelFromTheCursorLine) {
    struct Case {
        gint tab_width;
        const char *line;
        gint cursor;
        const char *after;
    } cases[] = {
        {8, "   x", 2, "x"},
        {8, "          x", 11, "  x"},
        {8, "\tx", 1, "x"},
        {8, "  \tx", 0, "\tx"},
        {8, "\u3000x", 1, "x"},
        {8, "x", 1, "x"},
        {4, "          x", 3, "      x"},
        {4, "   x", 0, "x"},
        {4, "\t\tx", 2, "\tx"},
        // An empty line ended by a paragraph separator: the separator is not indentation.
        {8, "\u2029  x", 0, "\u2029  x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.line) + " width " + std::to_string(c.tab_width));
        indent_set_default_tab_width(c.tab_width);
        load_document(c.line);
        place_cursor(c.cursor);
        send_key(GDK_Tab, GDK_SHIFT_MASK);
        EXPECT_EQ(text(), c.after);
        // The cursor goes to the line start even from offset 1 of "x", where there is nothing to
        // remove.
        EXPECT_EQ(cursor_offset(), 0);
        undo_undo(buffer());
        EXPECT_EQ(text(), c.line);
    }
}

TEST_F(IndentTest, BlockUnindentIsOneStepOverTheSelectedLines) {
    const std::string lines = "  a\n\tb\nc\n    d\n  e";
    load_document(lines);
    select_range(1, 12); // from line 0 into line 3: line 3 stays as it is
    // X reports Shift+Tab as this key symbol on common layouts, while the test above sends a plain
    // Tab with Shift; both must unindent.
    send_key(GDK_ISO_Left_Tab, GDK_SHIFT_MASK);
    EXPECT_EQ(text(), "a\nb\nc\n    d\n  e");
    EXPECT_EQ(selection_marks(), std::make_pair(6, 0));
    undo_undo(buffer());
    EXPECT_EQ(text(), lines);
    // Nothing is left to undo, so the three lines were changed in one step.
    EXPECT_FALSE(item_sensitive("/Edit/Undo"));
}

// The first toggle goes to 8, or to 4 when the default is already 8; the second returns to the
// default.
TEST_F(IndentTest, CtrlTabTogglesAroundTheDefaultWidth) {
    struct Case {
        gint default_width;
        gint first, second;
    } cases[] = {{8, 4, 8}, {2, 8, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.default_width);
        indent_set_default_tab_width(c.default_width);
        indent_refresh_tab_width(view());
        EXPECT_EQ(x_after_tab(), spaces_width(c.default_width));
        send_key(GDK_Tab, GDK_CONTROL_MASK);
        EXPECT_EQ(get_current_tab_width(), c.first);
        EXPECT_EQ(x_after_tab(), spaces_width(c.first));
        send_key(GDK_Tab, GDK_CONTROL_MASK);
        EXPECT_EQ(get_current_tab_width(), c.second);
        EXPECT_EQ(x_after_tab(), spaces_width(c.second));
    }
}

// The widest width "--tab-width" accepts: tab stops at the toolkit's limit, no overflow.
TEST_F(IndentTest, LargestTabWidth) {
    indent_set_default_tab_width(G_MAXINT);
    indent_refresh_tab_width(view());
    load_document("   x");
    place_cursor(0);
    // One level is now far wider than the three spaces, so they all go.
    send_key(GDK_Tab, GDK_SHIFT_MASK);
    EXPECT_EQ(text(), "x");
    send_key(GDK_Tab, GDK_CONTROL_MASK);
    EXPECT_EQ(get_current_tab_width(), 8);
    send_key(GDK_Tab, GDK_CONTROL_MASK);
    EXPECT_EQ(get_current_tab_width(), G_MAXINT);
}

TEST_F(IndentTest, TabStopsFollowAWiderFont) {
    PangoFontDescription *font = pango_font_description_from_string("Monospace 10");
    gtk_widget_modify_font(view(), font);
    indent_refresh_tab_width(view());
    // Measured before the font changes, because x_after_tab and spaces_width both use the font set
    // at the time of the call.
    const gint narrow = x_after_tab();
    EXPECT_EQ(narrow, spaces_width(8));

    pango_font_description_set_size(font, 20 * PANGO_SCALE);
    gtk_widget_modify_font(view(), font);
    pango_font_description_free(font);
    indent_refresh_tab_width(view());
    const gint wide = x_after_tab();
    EXPECT_EQ(wide, spaces_width(8));
    // Glyph widths may be rounded to whole pixels at each size, so twice the size need not give
    // exactly twice the width; the tolerance averages one pixel for each of the 8 columns.
    EXPECT_NEAR(wide, 2 * narrow, 8);
}

} // namespace
