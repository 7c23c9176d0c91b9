// SPDX-License-Identifier: GPL-2.0-or-later
// The search marks: removed together at the first change once armed, kept while disarmed,
// and never carried along by copy and paste.
#include "support/editor_fixture.h"
#include "support/search_support.h"
#include "view/hlight.h"

namespace {

using Ranges = std::vector<std::string>;

class HlightTest : public EditorTest {
  protected:
    // The toggle flips the state, so it is called only when marks are armed; each test then starts
    // disarmed, and its first toggle arms.
    void SetUp() override {
        EditorTest::SetUp();
        if (hlight_check_searched())
            hlight_toggle_searched(buffer());
    }

    // Offsets count characters and end is excluded: 0, 3 in "one two" tags "one".
    void mark(const char *tag, int start, int end) {
        GtkTextIter a, b;
        gtk_text_buffer_get_iter_at_offset(buffer(), &a, start);
        gtk_text_buffer_get_iter_at_offset(buffer(), &b, end);
        gtk_text_buffer_apply_tag_by_name(buffer(), tag, &a, &b);
    }
};

TEST_F(HlightTest, ArmedMarksAllGoAtTheFirstChange) {
    set_text("one two three");
    mark("searched", 0, 3);
    mark("replaced", 4, 7);
    EXPECT_EQ(hlight_toggle_searched(buffer()), 1);
    // Offset 13 is the end of the text, outside both marks, so they go because of the change
    // itself and not because it touched them.
    place_cursor(13);
    type_text("x");
    EXPECT_TRUE(tagged_ranges(buffer(), "searched").empty());
    EXPECT_TRUE(tagged_ranges(buffer(), "replaced").empty());
    EXPECT_EQ(hlight_check_searched(), 0);
}

TEST_F(HlightTest, DisarmedMarksStay) {
    set_text("one two");
    mark("searched", 0, 3);
    // Arms first, so that the next toggle, returning 0, tests disarming.
    hlight_toggle_searched(buffer());
    EXPECT_EQ(hlight_toggle_searched(buffer()), 0);
    place_cursor(7);
    type_text("x");
    EXPECT_EQ(tagged_ranges(buffer(), "searched"), (Ranges{"0-3"}));
}

TEST_F(HlightTest, PastedCopyOfMarkedTextCarriesNoMarks) {
    set_text("word ");
    mark("searched", 0, 4);
    select_range(0, 4);
    g_signal_emit_by_name(view(), "copy-clipboard");
    place_cursor(5);
    g_signal_emit_by_name(view(), "paste-clipboard");
    // The paste may finish only in the main loop. A tag carried along would show as a second
    // range, "5-9".
    ASSERT_TRUE(run_until([&] { return text() == "word word"; }));
    EXPECT_EQ(tagged_ranges(buffer(), "searched"), (Ranges{"0-4"}));
}

} // namespace
