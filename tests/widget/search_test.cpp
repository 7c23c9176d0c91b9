// SPDX-License-Identifier: GPL-2.0-or-later
// Find, Find Next and Find Previous through the real window: selections, wrap-around, the
// "searched" marks, Match case, and the Find dialog's OK button.
#include "app/search_commands.h"
#include "base/menu_items.h"
#include "search/search.h"
#include "support/editor_fixture.h"
#include "support/files.h"
#include "support/search_support.h"
#include "view/hlight.h"

#include <gdk/gdkkeysyms.h>

namespace {

using Ranges = std::vector<std::string>;

// Runs the find commands by menu handler and by key, then reads the selection and the "searched"
// ranges from the buffer. Searches start in two ways: find_typed() goes through the Find dialog,
// while use_search() writes the string straight into the shared search state for Find Next and
// Find Previous to use. That state outlives a test, so SetUp() clears it. Dialog answers have to
// be queued before the command that opens the dialog.
class SearchTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        SearchState &st = search_state();
        st.search_string.reset();
        st.replace_string.reset();
        st.match_case = 0;
        st.replace_all = 0;
        // A toggle, so it is called only while the marks are on. Tests that expect a find to
        // switch them on need them off first.
        if (hlight_check_searched())
            hlight_toggle_searched(buffer());
    }

    // Stores a copy that the state owns, without opening a dialog, so the dialog's own handling is
    // left out of the test. Case is ignored by default.
    static void use_search(const char *s, gint match_case = 0) {
        search_state().search_string.reset(g_strdup(s));
        search_state().match_case = match_case;
    }

    // Opens Find, types s into its entry with real keys and presses Enter; with a warning
    // expected, answers it and returns what it showed.
    static std::shared_ptr<SeenDialog> find_typed(const std::string &s, bool warning = false) {
        // With GTK_RESPONSE_NONE the callback itself must close the dialog: by Enter, or by Cancel
        // if OK is insensitive.
        answer_next_dialog(GTK_RESPONSE_NONE, [s](GtkDialog *d) {
            GtkWidget *entry = dialog_find_widget(d, GTK_TYPE_ENTRY);
            // The entry may open with a remembered string; without this the typed text would be
            // added to it. The end position -1 means up to the end.
            gtk_editable_delete_text(GTK_EDITABLE(entry), 0, -1);
            dialog_type(entry, s);
            if (dialog_ok_sensitive(d))
                send_key_to(GTK_WIDGET(d), GDK_Return);
            else {
                ADD_FAILURE() << "Find is insensitive with " << s << " typed";
                // Enter would do nothing here, and the dialog would stay open with the command
                // waiting on it.
                gtk_dialog_response(d, GTK_RESPONSE_CANCEL);
            }
        });
        // Queued second because the warning opens after the Find dialog. Without an expected
        // warning the result is null, so callers may read it only after passing true.
        auto seen = warning ? answer_next_dialog(GTK_RESPONSE_CANCEL) : nullptr;
        on_search_find();
        return seen;
    }

    std::string sel() const { return selection_marks(buffer()); }
    // Neighbouring occurrences without a gap come back as one range.
    Ranges searched() const { return tagged_ranges(buffer(), "searched"); }
};

// Runs first: nothing before it has accepted a dialog.
TEST_F(SearchTest, FindNextAndPreviousEnabledForGoodByFirstAcceptedDialog) {
    // The commands stay enabled once a dialog has been accepted, and nothing in SetUp() takes that
    // back. In another test order the disabled state can't be seen, so the test is skipped instead
    // of failing.
    if (menu_find_next_enabled())
        GTEST_SKIP() << "a dialog was accepted before this test";
    set_text("abc");
    answer_next_dialog(GTK_RESPONSE_CANCEL);
    on_search_find();
    EXPECT_FALSE(item_sensitive("/Search/Find Next"));

    // Accepting the dialog is what enables both commands; the search need not find anything. The
    // cancelled dialog before it must not do so.
    auto warning = find_typed("zz", true); // accepted, but not found
    EXPECT_EQ(warning->text, "Search string not found");
    EXPECT_TRUE(item_sensitive("/Search/Find Next"));
    EXPECT_TRUE(item_sensitive("/Search/Find Previous"));
}

// From 0-2 the next match is 3-5, and from there the search starts over at 0-2. The menu handler
// and F3 are each used once.
TEST_F(SearchTest, FindThenFindNextWrapsAround) {
    set_text("ab ab");
    find_typed("ab");
    EXPECT_EQ(sel(), "0-2");
    on_search_find_next();
    EXPECT_EQ(sel(), "3-5");
    send_key(GDK_F3);
    EXPECT_EQ(sel(), "0-2");
}

TEST_F(SearchTest, FindPrevious) {
    // Equal bound and cursor mean that nothing is selected. With the cursor at 5 in "ab ab ab",
    // the match 3-5 ends right there and is passed over for 0-2. With a single match ending at the
    // cursor, the search goes round and finds that same one again.
    struct Case {
        const char *what, *text;
        int bound, cursor; // before the command
        const char *expected;
    } cases[] = {
        {"wraps from the first occurrence", "ab ab ab", 0, 2, "6-8"},
        {"skips the one ending at the cursor", "ab ab ab", 5, 5, "0-2"},
        {"from inside an occurrence", "ab ab ab", 4, 4, "0-2"},
        {"single occurrence ending at the cursor", "xx ab xx", 5, 5, "3-5"},
        {"single occurrence after the cursor", "xx ab xx", 1, 1, "3-5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        set_text(c.text);
        use_search("ab");
        select_range(c.bound, c.cursor);
        on_search_find_previous();
        EXPECT_EQ(sel(), c.expected);
    }
}

TEST_F(SearchTest, SingleOccurrenceFoundAgainAndAgain) {
    set_text("xx ab xx");
    use_search("ab");
    // Each command goes once round the text and back to the only match. Repeating it in both
    // directions shows that the selection left by one command does not hinder the next.
    for (int i = 0; i < 3; ++i) {
        on_search_find_next();
        EXPECT_EQ(sel(), "3-5");
        send_key(GDK_F3, GDK_SHIFT_MASK);
        EXPECT_EQ(sel(), "3-5");
    }
}

TEST_F(SearchTest, MatchCaseToggleKeptAfterCancel) {
    set_text("AB ab");
    use_search("ab");
    // Changes only the check box and then cancels, so any effect on the next search comes from the
    // toggle and not from an accepted dialog.
    auto toggle_and_cancel = [](bool on) {
        answer_next_dialog(GTK_RESPONSE_CANCEL, [on](GtkDialog *d) {
            GtkWidget *check = dialog_find_widget(d, GTK_TYPE_CHECK_BUTTON);
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(check), on);
        });
        on_search_find();
    };
    toggle_and_cancel(true);
    on_search_find_next();
    EXPECT_EQ(sel(), "3-5");
    EXPECT_EQ(searched(), (Ranges{"3-5"}));

    toggle_and_cancel(false);
    EXPECT_STREQ(search_state().search_string.get(), "ab");
    // From offset 0 the two settings give different results: with case ignored the first match is
    // "AB" at 0-2, with Match case on it would be 3-5.
    place_cursor(0);
    on_search_find_next();
    EXPECT_EQ(sel(), "0-2");
}

TEST_F(SearchTest, NotFoundIsReportedAfterFindOnly) {
    set_text("abc abc");
    select_range(1, 2);
    auto warning = find_typed("zz", true);
    EXPECT_EQ(warning->text, "Search string not found");
    EXPECT_EQ(sel(), "1-2");

    // Has no answers to give and serves as a recorder: a message from Find Next or Find Previous
    // would show up in seen_texts. The selection 1-2 must outlast the failed searches too.
    QuestionScript no_dialog(buffer(), {});
    on_search_find_next();
    on_search_find_previous();
    flush();
    EXPECT_TRUE(no_dialog.seen_texts.empty());
    EXPECT_EQ(sel(), "1-2");
}

TEST_F(SearchTest, MarksGoWithOneTypedCharacterAndComeBackWithFindNext) {
    set_text("ab ab ab");
    find_typed("AB");
    EXPECT_EQ(searched(), (Ranges{"0-2", "3-5", "6-8"}));
    EXPECT_EQ(hlight_check_searched(), 1);

    // Typing at the very end leaves the three matches where they are, so the marks go because of
    // the edit itself. Find Next then starts at 9, goes round to 0-2 and marks all three again.
    place_cursor(8);
    type_text("x");
    EXPECT_TRUE(searched().empty());
    EXPECT_EQ(hlight_check_searched(), 0);

    on_search_find_next();
    EXPECT_EQ(searched(), (Ranges{"0-2", "3-5", "6-8"}));
    EXPECT_EQ(sel(), "0-2");
    EXPECT_EQ(hlight_check_searched(), 1);
}

// The marks of "ab" at 0-2 and 6-8 must be gone after the second find, which leaves only "cd" at
// 3-5.
TEST_F(SearchTest, NewFindReplacesEarlierMarks) {
    set_text("ab cd ab");
    find_typed("ab");
    find_typed("cd");
    EXPECT_EQ(searched(), (Ranges{"3-5"}));
}

TEST_F(SearchTest, OccurrencesDoNotOverlap) {
    set_text("aaaaa");
    find_typed("aa");
    EXPECT_EQ(searched(), (Ranges{"0-4"})); // 0-2 and 2-4; the last a is left
    EXPECT_EQ(sel(), "0-2");
    // The search goes on from the end of the selection, 2, and not from 1, which would give the
    // overlapping 1-3. From 4 only one "a" is left, so it starts over at 0-2.
    on_search_find_next();
    EXPECT_EQ(sel(), "2-4");
    on_search_find_next();
    EXPECT_EQ(sel(), "0-2");
}

TEST_F(SearchTest, CaseInsensitiveFindFollowsFoldedText) {
    set_text("Die STRASSE, der Stra\u00dfe");
    use_search("stra\u00dfe");
    on_search_find_next();
    EXPECT_EQ(sel(), "4-11");
    on_search_find_next();
    EXPECT_EQ(sel(), "17-23");
}

// The OK button follows the number of characters in the entry, not bytes.
TEST_F(SearchTest, FindButtonFollowsTypedCharacters) {
    // The characters take one, two and two bytes in UTF-8. The states recorded are for an empty
    // entry, one character, one left of two, and empty again, and must be the same for each.
    for (const char *ch : {"a", "\u00e9", "\u0436"}) {
        SCOPED_TRACE(ch);
        std::vector<bool> states;
        answer_next_dialog(GTK_RESPONSE_CANCEL, [&](GtkDialog *d) {
            GtkWidget *entry = dialog_find_widget(d, GTK_TYPE_ENTRY);
            states.push_back(dialog_ok_sensitive(d));
            dialog_type(entry, ch);
            states.push_back(dialog_ok_sensitive(d));
            dialog_type(entry, ch);
            send_key_to(GTK_WIDGET(d), GDK_BackSpace);
            states.push_back(dialog_ok_sensitive(d));
            send_key_to(GTK_WIDGET(d), GDK_BackSpace);
            states.push_back(dialog_ok_sensitive(d));
            send_key_to(GTK_WIDGET(d), GDK_Return); // does nothing while insensitive
        });
        on_search_find();
        EXPECT_EQ(states, (std::vector<bool>{false, true, true, false}));
        // Still null, so neither Enter on the insensitive button nor Cancel has stored anything.
        EXPECT_EQ(search_state().search_string, nullptr);
    }
}

TEST_F(SearchTest, RememberedTextCanBeDeletedAgain) {
    use_search("h\u00e9llo");
    std::vector<bool> states;
    std::string shown;
    answer_next_dialog(GTK_RESPONSE_CANCEL, [&](GtkDialog *d) {
        GtkWidget *entry = dialog_find_widget(d, GTK_TYPE_ENTRY);
        shown = gtk_entry_get_text(GTK_ENTRY(entry));
        states.push_back(dialog_ok_sensitive(d));
        gtk_widget_grab_focus(entry);
        // With the whole text selected, one BackSpace empties the entry at once. The button has to
        // follow that as well as single deletions.
        gtk_editable_select_region(GTK_EDITABLE(entry), 0, -1);
        send_key_to(GTK_WIDGET(d), GDK_BackSpace);
        states.push_back(dialog_ok_sensitive(d));
    });
    on_search_find();
    EXPECT_EQ(shown, "h\u00e9llo");
    EXPECT_EQ(states, (std::vector<bool>{true, false}));
}

// A document that keeps its own CR LF and CR breaks: a line break of a search string pasted
// into Find matches each of them, with Match case off or on, forward and backward.
TEST_F(SearchTest, LineBreaksMatchTheDocumentsOwn) {
    const std::string path = temp_dir() + "/kept-breaks.txt";
    write_file(path, "one\r\ntwo ONE\rTWO one\ntwo");
    ASSERT_TRUE(open_document(path));
    // The offsets below depend on this: CR LF counts as two characters, so the first match is 0-8,
    // where a text turned into LF would give 0-7.
    ASSERT_EQ(pub->fi->lineend_kept, 1);
    answer_next_dialog(GTK_RESPONSE_OK, [](GtkDialog *d) {
        GtkWidget *entry = dialog_find_widget(d, GTK_TYPE_ENTRY);
        gint at = 0; // as a paste puts it there
        // Inserted directly because a typed line break would be the Enter key and accept the
        // dialog.
        gtk_editable_insert_text(GTK_EDITABLE(entry), "one\ntwo", -1, &at);
    });
    on_search_find();
    EXPECT_EQ(sel(), "0-8");
    EXPECT_EQ(searched(), (Ranges{"0-8", "9-16", "17-24"}));
    on_search_find_next();
    EXPECT_EQ(sel(), "9-16");
    on_search_find_next();
    EXPECT_EQ(sel(), "17-24");
    on_search_find_previous();
    EXPECT_EQ(sel(), "9-16");

    // The search starts from the selection 9-16 left above: backward it reaches 0-8, then goes
    // round to the last match, 17-24.
    use_search("one\ntwo", 1);
    on_search_find_previous();
    EXPECT_EQ(sel(), "0-8");
    on_search_find_previous();
    EXPECT_EQ(sel(), "17-24");
}

} // namespace
