// SPDX-License-Identifier: GPL-2.0-or-later
// Jump To: the range the spin button offers, and where the cursor lands.
#include "app/search_commands.h"
#include "app/startup.h"
#include "search/search.h"
#include "support/editor_fixture.h"
#include "support/search_support.h"

#include <gdk/gdkkeysyms.h>

namespace {

// Runs the Jump To dialog from a scripted callback that reads the spin button's value and limits,
// then either cancels or types a number and accepts it. The tests compare what was offered with
// the document's line count and the cursor's line, and check where the cursor lands.
class JumpTest : public EditorTest {
  protected:
    struct Offered {
        int value = 0, lower = 0, upper = 0;
    };

    // Runs Jump To; act types into the spin button (empty: Cancel). Returns what it offered.
    static Offered jump(const std::string &typed, guint accept_key = GDK_Return,
                        guint accept_mods = 0) {
        Offered offered;
        // Set up before the command runs, since the callback has to act while the dialog is open.
        // It fills the local result by reference, which is still alive because the command returns
        // before jump does.
        answer_next_dialog(GTK_RESPONSE_NONE, [&](GtkDialog *d) {
            GtkWidget *spin = dialog_labelled(d, "_Line number:");
            GtkAdjustment *adj = gtk_spin_button_get_adjustment(GTK_SPIN_BUTTON(spin));
            // Read before any typing, which would change the value.
            offered = {int(gtk_adjustment_get_value(adj)), int(gtk_adjustment_get_lower(adj)),
                       int(gtk_adjustment_get_upper(adj))};
            if (typed.empty()) {
                send_key_to(GTK_WIDGET(d), GDK_Escape);
                return;
            }
            dialog_type(spin, ""); // focus, which selects the number shown
            // Replaces the selected number: with 5 shown, typing 3 must give 3, not 53.
            dialog_type(spin, typed);
            send_key_to(GTK_WIDGET(d), accept_key, accept_mods);
        });
        on_search_jump_to();
        return offered;
    }
};

constexpr const char *TEN_LINES = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n";

TEST_F(JumpTest, OffersTheDocumentsLines) {
    struct Case {
        const char *what, *text;
        int cursor, value, upper;
    } cases[] = {
        {"ten lines ending with a line break", TEN_LINES, 8, 5, 11},
        {"empty document", "", 0, 1, 1},
        {"no final line break", "a\nb", 3, 2, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        set_text(c.text);
        place_cursor(c.cursor);
        Offered o = jump("");
        EXPECT_EQ(o.value, c.value);
        EXPECT_EQ(o.lower, 1);
        EXPECT_EQ(o.upper, c.upper);
        EXPECT_EQ(cursor_offset(), c.cursor) << "Escape moves nothing";
    }
}

TEST_F(JumpTest, CursorGoesToTheStartOfTheChosenLine) {
    struct Case {
        const char *what, *typed;
        guint key, mods;
        int offset;
    } cases[] = {
        {"Enter", "3", GDK_Return, 0, 4},
        {"mnemonic of Jump", "7", GDK_j, GDK_MOD1_MASK, 12},
        {"zero is the first line", "0", GDK_Return, 0, 0},
        {"past the end is the last line", "99", GDK_Return, 0, 21},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        set_text(TEN_LINES);
        // Neither end of this selection is an expected offset, so a jump that does nothing fails,
        // and equal marks afterwards show that the selection is gone.
        select_range(6, 8);
        jump(c.typed, c.key, c.mods);
        EXPECT_EQ(selection_marks(buffer()),
                  std::to_string(c.offset) + "-" + std::to_string(c.offset));
    }
}

} // namespace

namespace {

// The start-up position from the command line, at both ends of a 32-bit number.
class StartPositionTest : public EditorTest {};

TEST_F(StartPositionTest, LineAndColumnStayInsideTheText) {
    struct Case {
        gint line, column, offset;
    } cases[] = {
        {2, 0, 4},         {2, 3, 6},         {2, 9, 8},
        {3, G_MAXINT, 11}, {G_MAXINT, 1, 12}, {G_MAXINT, 2, 12},
        {G_MININT, 1, 12}, {-1, 0, 12},       {G_MININT, G_MAXINT, 12},
    };
    for (const Case &c : cases) {
        set_text("one\nfour\nxy\n");
        startup_jump_to_line(c.line, c.column);
        EXPECT_EQ(cursor_offset(), c.offset) << c.line << ":" << c.column;
    }
}

} // namespace
