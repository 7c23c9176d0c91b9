// SPDX-License-Identifier: GPL-2.0-or-later
// The Replace dialog and the replace loop: all at once with its count, its marks and its
// single undo step, and the asking mode answered occurrence by occurrence.
#include "app/search_commands.h"
#include "search/search.h"
#include "support/editor_fixture.h"
#include "support/files.h"
#include "support/search_support.h"
#include "view/hlight.h"

#include <gdk/gdkkeysyms.h>

namespace {

using Ranges = std::vector<std::string>;

// Runs the Replace command through its dialogs and checks the text, selection, marks and undo
// steps it leaves. A test fills the document, puts the strings and the mode into the process-wide
// search state with use(), and queues dialog answers before it calls on_search_replace(). The
// answers have to be queued first because the command returns after its dialogs are closed. They
// are consumed in the order the dialogs open: the Replace dialog, then the closing count or the
// questions. Expected ranges are "start-end" in characters, not bytes.
class ReplaceTest : public EditorTest {
  protected:
    // The flag for "searched" marks may still be on from an earlier test. It can only be toggled,
    // so it is read first: toggling it while off would switch it on, and the later checks for 1
    // would prove nothing.
    void SetUp() override {
        EditorTest::SetUp();
        if (hlight_check_searched())
            hlight_toggle_searched(buffer());
    }

    // Hands copies of the strings to the search state, which frees the previous ones on reset. A
    // null string stays null, since g_strdup(NULL) gives NULL. With all at 1 the command replaces
    // the whole run and reports a count; with 0 it asks at the occurrences it finds.
    static void use(const char *search, const char *replacement, gint all, gint match_case = 0) {
        SearchState &st = search_state();
        st.search_string.reset(g_strdup(search));
        st.replace_string.reset(g_strdup(replacement));
        st.replace_all = all;
        st.match_case = match_case;
    }

    // Accepts the Replace dialog as it opens (with the remembered strings) and answers the
    // closing message of the replace-all mode; returns that message.
    static std::string replace_all_through_dialog() {
        // Both answers must be waiting before the command starts, in this order: OK goes to the
        // Replace dialog, Cancel closes the count message. The message text is filled in while the
        // command runs, so it is read afterwards.
        answer_next_dialog(GTK_RESPONSE_OK);
        auto message = answer_next_dialog(GTK_RESPONSE_CANCEL);
        on_search_replace();
        return message->text;
    }

    std::string sel() const { return selection_marks(buffer()); }
    Ranges marks(const char *tag) const { return tagged_ranges(buffer(), tag); }
};

TEST_F(ReplaceTest, DialogRemembersAcceptedStrings) {
    use("old", "new", 0);
    std::string find, with;
    // The entries exist only while the dialog is open, so their text is copied out here and
    // compared after the command returns.
    answer_next_dialog(GTK_RESPONSE_CANCEL, [&](GtkDialog *d) {
        find = gtk_entry_get_text(GTK_ENTRY(dialog_labelled(d, "Fi_nd what:")));
        with = gtk_entry_get_text(GTK_ENTRY(dialog_labelled(d, "Re_place with:")));
    });
    on_search_replace();
    EXPECT_EQ(find, "old");
    EXPECT_EQ(with, "new");
}

// Each "a" becomes "aa", which itself contains the search string. The run must still stop at three
// replacements; searching the inserted text would find new matches without end. The cursor starts
// behind the last "a" at 3 and ends at 6, one character further for each replacement.
TEST_F(ReplaceTest, ReplaceAllDoesNotSearchItsOwnInsertions) {
    set_text("aaa");
    place_cursor(3);
    use("a", "aa", 1);
    EXPECT_EQ(replace_all_through_dialog(), "3 strings replaced");
    EXPECT_EQ(text(), "aaaaaa");
    EXPECT_EQ(marks("replaced"), (Ranges{"0-6"})); // three adjacent "aa"
    EXPECT_EQ(sel(), "6-6");
    EXPECT_EQ(hlight_check_searched(), 1);

    send_key(GDK_z, GDK_CONTROL_MASK);
    EXPECT_EQ(text(), "aaa") << "one Undo takes back the whole run";
}

TEST_F(ReplaceTest, ReplaceAllCounts) {
    struct Case {
        const char *text, *search, *replacement, *result, *message;
        Ranges replaced;
    } cases[] = {
        {"abcabc", "b", "", "acac", "2 strings replaced", {}},
        {"abcabc", "z", "y", "abcabc", "0 strings replaced", {}},
        {"x AB ab", "ab", "cd", "x cd cd", "2 strings replaced", {"2-4", "5-7"}},
        {"Stra\u00dfe", "SS", "s", "Strase", "1 strings replaced", {"4-5"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text + std::string(" / ") + c.search);
        set_text(c.text);
        use(c.search, c.replacement, 1);
        EXPECT_EQ(replace_all_through_dialog(), c.message);
        EXPECT_EQ(text(), c.result);
        EXPECT_EQ(marks("replaced"), c.replaced);
    }
}

// The cursor returns to where it stood in the changed text: text inserted right there goes
// before it.
TEST_F(ReplaceTest, ReplaceAllReturnsCursorToItsPlace) {
    // The cursor at 1 stands directly behind the first "a". Its "bbb" fills 0-3 and pushes the
    // cursor to 3, while the replacements at 4 and 8 lie behind it and leave it there.
    set_text("a-a-a");
    place_cursor(1);
    use("a", "bbb", 1);
    replace_all_through_dialog();
    EXPECT_EQ(text(), "bbb-bbb-bbb");
    EXPECT_EQ(sel(), "3-3");
}

// In the first row No leaves 0-1 alone and Yes turns 3-4 into "bb" at 3-5, so the last "a" moves
// from 6-7 to 7-8, where Cancel leaves it selected. In the second row "A" matches the search for
// "a" again, so the loop would go round until the question is closed. In the third row no match is
// left after one Yes, and the loop ends by itself.
TEST_F(ReplaceTest, AskingMode) {
    struct Case {
        const char *what, *text, *search, *replacement;
        std::vector<gint> answers;
        const char *result;
        Ranges asked; // the selection shown with each question
        const char *final_selection;
        Ranges replaced, searched;
    } cases[] = {
        {"No, Yes, Cancel",
         "a1 a2 a3",
         "a",
         "bb",
         {GTK_RESPONSE_NO, GTK_RESPONSE_YES, GTK_RESPONSE_CANCEL},
         "a1 bb2 a3",
         {"0-1", "3-4", "7-8"},
         "7-8",
         {"3-5"},
         {"0-1", "7-8"}},
        {"replacement found again after the wrap",
         "a a",
         "a",
         "A",
         {GTK_RESPONSE_YES, GTK_RESPONSE_YES, GTK_RESPONSE_DELETE_EVENT},
         "A A",
         {"0-1", "2-3", "0-1"},
         "0-1",
         {"0-1", "2-3"},
         {}},
        {"empty replacement", "xax", "A", "", {GTK_RESPONSE_YES}, "xx", {"1-2"}, "1-1", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        set_text(c.text);
        use(c.search, c.replacement, 0);
        answer_next_dialog(GTK_RESPONSE_OK);
        QuestionScript script(buffer(), c.answers);
        on_search_replace();
        flush();
        EXPECT_EQ(script.seen_selections, c.asked);
        for (const std::string &t : script.seen_texts)
            EXPECT_EQ(t, "Replace?");
        EXPECT_EQ(text(), c.result);
        EXPECT_EQ(sel(), c.final_selection);
        EXPECT_EQ(marks("replaced"), c.replaced);
        EXPECT_EQ(marks("searched"), c.searched);
        // The flag stays on even in the rows that end without a "searched" range, so it does not
        // depend on how many ranges are left.
        EXPECT_EQ(hlight_check_searched(), 1);
    }
}

// Unlike the replace-all run, each Yes is an undo step of its own, and the later replacement is
// taken back first: "b b", "b a", "a a".
TEST_F(ReplaceTest, AskingModeUndoesOneReplacementAtATime) {
    set_text("a a");
    use("a", "b", 0);
    answer_next_dialog(GTK_RESPONSE_OK);
    QuestionScript script(buffer(), {GTK_RESPONSE_YES, GTK_RESPONSE_YES});
    on_search_replace();
    ASSERT_EQ(text(), "b b");
    send_key(GDK_z, GDK_CONTROL_MASK);
    EXPECT_EQ(text(), "b a");
    send_key(GDK_z, GDK_CONTROL_MASK);
    EXPECT_EQ(text(), "a a");
}

TEST_F(ReplaceTest, EnterInReplaceWithAcceptsTheDialog) {
    set_text("one two");
    use("two", nullptr, 1);
    search_state().replace_string.reset();
    // GTK_RESPONSE_NONE leaves it to the callback to close the dialog. The "\n" in the typed text
    // acts as Enter, and it must not end up in the remembered string, which is "2" afterwards.
    answer_next_dialog(GTK_RESPONSE_NONE, [](GtkDialog *d) {
        dialog_type(dialog_labelled(d, "Re_place with:"), "2\n");
    });
    auto message = answer_next_dialog(GTK_RESPONSE_CANCEL);
    on_search_replace();
    EXPECT_EQ(message->text, "1 strings replaced");
    EXPECT_EQ(text(), "one 2");
    EXPECT_STREQ(search_state().replace_string.get(), "2");
}

// A replacement's line breaks are written as the document keeps its own, whatever style they
// were given in, and a search string's line breaks find the document's.
TEST_F(ReplaceTest, LineBreaksAreTheDocumentsOwn) {
    struct Case {
        const char *what, *bytes, *search, *replacement, *result;
    } cases[] = {
        {"kept CR LF", "a b\r\nc\n", " ", "\n", "a\r\nb\r\nc\n"},
        {"kept CR", "a b\rc\n", " ", "\r\n", "a\rb\rc\n"},
        {"across a kept CR LF", "x one\r\ntwo\n", "one\ntwo", "1\n2", "x 1\r\n2\n"},
        {"across a kept CR", "x one\rtwo\n", "ONE\nTWO", "1", "x 1\n"},
        {"LF only", "a b\r\nc\r\n", " ", "\r\n", "a\nb\nc\n"},
    };
    const std::string path = temp_dir() + "/replace-breaks.txt";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        write_file(path, c.bytes);
        // The text comes in through a file so that loading settles its line breaks. Mixed breaks
        // are kept as they are, while the file with nothing but CR LF shows up with plain LF, as
        // the last row expects.
        ASSERT_TRUE(open_document(path));
        use(c.search, c.replacement, 1);
        EXPECT_EQ(replace_all_through_dialog(), "1 strings replaced");
        EXPECT_EQ(text(), c.result);
    }

    write_file(path, "one\r\ntwo one\rtwo\n");
    ASSERT_TRUE(open_document(path));
    use("one\ntwo", "x\ny", 0);
    answer_next_dialog(GTK_RESPONSE_OK);
    QuestionScript script(buffer(), {GTK_RESPONSE_YES, GTK_RESPONSE_YES});
    on_search_replace();
    // The first match covers 0-8, with CR LF counted as two characters. Its replacement "x\r\ny"
    // is four long, so the second match moves from 9-16 to 5-12. That one contained a lone CR and
    // still receives CR LF.
    EXPECT_EQ(script.seen_selections, (Ranges{"0-8", "5-12"}));
    EXPECT_EQ(text(), "x\r\ny x\r\ny\n");
}

} // namespace
