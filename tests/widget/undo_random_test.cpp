// SPDX-License-Identifier: GPL-2.0-or-later
// Mixed editing from a seeded random sequence: Undo back to the start and Redo to the end
// retrace it exactly, and the document never reads as unmodified while it differs from the
// last saved text. VELLIT_TEST_SEED=<n> runs one chosen seed.
#include "support/edit_helpers.h"
#include "support/editor_fixture.h"
#include "view/undo.h"

#include <gdk/gdkkeysyms.h>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

const char ORIGINAL[] = "first line\n\tsecond\n    third\n\n  fifth line here\nlast";
const char *const PIECES[] = {"a", "b", "x", "y", " ", " ", "\t", "é", "→"};
const char *const PASTES[] = {"pasted", "two\nlines", "é", "\t  "};
const guint MOVE_KEYS[] = {GDK_Left, GDK_Right, GDK_Up, GDK_Down, GDK_Home, GDK_End};
constexpr int OPERATIONS = 300;
// Far above what 300 operations should record. It turns a history that never runs out into a
// failure instead of an endless loop.
constexpr int MAX_STEPS = 100000;

// saved_ is the text that an unmodified buffer must hold; load and save() set it, and
// check_modified() compares with it after each operation and each step of the final walks.
class UndoRandomTest : public EditorTest {
  protected:
    // A run can end with Auto Indent on, since run_operation() sets it at random and leaves it so.
    void TearDown() override {
        set_auto_indent(false);
        EditorTest::TearDown();
    }

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    // The end of the text counts as an offset too, so an empty buffer still gives the valid range
    // of one value, 0.
    gint any_offset() { return pick(gtk_text_buffer_get_char_count(buffer()) + 1); }
    void select_any() { select_range(any_offset(), any_offset()); }

    void type_run() {
        std::string s;
        for (int i = 1 + pick(6); i > 0; i--)
            s += PIECES[pick(std::size(PIECES))];
        type_text(s);
    }

    void press(guint key, int times, guint mods = 0) {
        for (int i = 0; i < times; i++)
            send_key(key, mods);
    }

    void save() {
        // Clearing the flag stands in for a save; no file is written.
        gtk_text_buffer_set_modified(buffer(), FALSE);
        saved_ = text();
        // Undo and Redo the same number of steps come back to the saved step.
        int undone = 0;
        // Counts only the steps really undone: with k = 3 and one step in the history, undone ends
        // at 1 and a single Redo follows.
        for (int k = pick(4); k > 0 && item_sensitive("/Edit/Undo"); k--, undone++)
            undo_undo(buffer());
        // Checked at the far end of the walk, where the text may differ from saved_ and must then
        // read as modified.
        check_modified();
        for (; undone > 0; undone--)
            undo_redo(buffer());
        EXPECT_EQ(text(), saved_);
        EXPECT_FALSE(buffer_modified());
    }

    void run_operation() {
        // Typing has 2 of the 13 values and the other operations one each; 12 falls to the
        // default, save().
        switch (pick(13)) {
        case 0:
        case 1:
            type_run();
            break;
        case 2:
            press(GDK_BackSpace, 1 + pick(5));
            break;
        case 3:
            press(GDK_Delete, 1 + pick(5));
            break;
        case 4:
            if (pick(2))
                place_cursor(any_offset());
            else
                press(MOVE_KEYS[pick(std::size(MOVE_KEYS))], 1 + pick(3));
            break;
        case 5:
            select_any();
            type_text(PIECES[pick(std::size(PIECES))]);
            break;
        case 6:
            if (pick(2))
                select_any();
            ASSERT_TRUE(paste_with_keys(PASTES[pick(std::size(PASTES))]));
            break;
        case 7:
            select_any();
            send_key(GDK_Tab);
            break;
        case 8:
            if (pick(2))
                select_any();
            send_key(GDK_Tab, GDK_SHIFT_MASK);
            break;
        case 9:
            set_auto_indent(pick(2));
            press(GDK_Return, 1 + pick(2));
            break;
        case 10:
            // Item sensitivity is not checked here, so this also asks for Undo when fewer steps
            // remain than requested.
            for (int k = 1 + pick(3); k > 0; k--)
                undo_undo(buffer());
            break;
        case 11:
            for (int k = 1 + pick(3); k > 0; k--)
                undo_redo(buffer());
            break;
        default:
            save();
            break;
        }
    }

    void check_modified() {
        // Only this direction is a rule: a modified buffer may hold the saved text, for instance
        // after a letter is typed and erased.
        if (!buffer_modified()) {
            ASSERT_EQ(text(), saved_) << "unmodified, yet not the saved text";
        }
    }

    void run_seed(unsigned seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Reseeding and reloading make each seed's run independent of the ones before it, so a
        // failing seed can be replayed alone.
        rng_.seed(seed);
        load_document(ORIGINAL);
        saved_ = ORIGINAL;
        for (int i = 0; i < OPERATIONS; i++) {
            SCOPED_TRACE("operation " + std::to_string(i));
            ASSERT_NO_FATAL_FAILURE(run_operation());
            ASSERT_NO_FATAL_FAILURE(check_modified());
        }
        const std::string final_text = text();
        // Loading must not be a step of its own: the walk has to end at ORIGINAL, not at an empty
        // buffer.
        for (int n = 0; item_sensitive("/Edit/Undo"); n++) {
            ASSERT_LT(n, MAX_STEPS) << "Undo never ran out";
            undo_undo(buffer());
            ASSERT_NO_FATAL_FAILURE(check_modified());
        }
        EXPECT_EQ(text(), ORIGINAL);
        for (int n = 0; item_sensitive("/Edit/Redo"); n++) {
            ASSERT_LT(n, MAX_STEPS) << "Redo never ran out";
            undo_redo(buffer());
            ASSERT_NO_FATAL_FAILURE(check_modified());
        }
        EXPECT_EQ(text(), final_text);
    }

    std::mt19937 rng_;
    std::string saved_;
};

TEST_F(UndoRandomTest, UndoAndRedoRetraceMixedEditing) {
    std::vector<unsigned> seeds = {1, 2, 3, 4};
    // A chosen seed replaces the whole list. Text that does not start with a number gives seed 0.
    if (const gchar *chosen = g_getenv("VELLIT_TEST_SEED"))
        seeds = {unsigned(g_ascii_strtoull(chosen, nullptr, 10))};
    // A fatal failure ends only its own run_seed() call, so the remaining seeds still run.
    for (unsigned seed : seeds)
        run_seed(seed);
}

} // namespace
