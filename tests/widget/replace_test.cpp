// SPDX-License-Identifier: GPL-2.0-or-later
// The Replace dialog and the replace loop: all at once with its count, its marks and its
// single undo step, and the asking mode answered occurrence by occurrence.
#include "app/search_commands.h"
#include "search/search.h"
#include "support/edit_helpers.h"
#include "support/editor_fixture.h"
#include "support/files.h"
#include "support/search_support.h"
#include "view/hlight.h"
#include "view/longline.h"

#include <gdk/gdkkeysyms.h>

namespace {

using Ranges = std::vector<std::string>;

// Runs the Replace command from its dialog to the finished text. A test fills the buffer, puts the
// strings and the mode into the shared search state, queues the dialog answers, and only then
// calls on_search_replace(). When that returns, the text, the selection and the tagged ranges show
// what was done. Replace-all mode needs two queued answers, one for the dialog and one for the
// closing message; asking mode needs one, and a QuestionScript answers the questions about the
// occurrences.
class ReplaceTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        // The call is a toggle, so it may run only while the marks are on; otherwise it would
        // switch them on. Starting with them off gives meaning to the later checks that a replace
        // has switched them on.
        if (hlight_check_searched())
            hlight_toggle_searched(buffer());
    }

    // The state owns its strings, so it gets copies, and reset() frees the earlier ones. A null
    // argument stays null through g_strdup. With all at 0 the loop asks about each occurrence;
    // with 1 it replaces them in one run. Case is ignored unless match_case is given.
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
        // The answers are queued in the order the dialogs open, and before the command that opens
        // them. The message text is read last, because it is filled in only while the command
        // runs.
        answer_next_dialog(GTK_RESPONSE_OK);
        auto message = answer_next_dialog(GTK_RESPONSE_CANCEL);
        on_search_replace();
        return message->text;
    }

    // Character offsets as "start-end"; two equal numbers, as in "6-6", mean a bare cursor with
    // nothing selected.
    std::string sel() const { return selection_marks(buffer()); }
    static void undo() { send_key(GDK_z, GDK_CONTROL_MASK); }
    static void redo() { send_key(GDK_z, GDK_CONTROL_MASK | GDK_SHIFT_MASK); }
    // Looks at the single character after the offset. The end offset of a tagged range therefore
    // counts as untagged: with "0-3" tagged, 2 is inside and 3 is not.
    bool tagged(gint offset, const char *tag) const {
        GtkTextIter at;
        gtk_text_buffer_get_iter_at_offset(buffer(), &at, offset);
        GtkTextTagTable *table = gtk_text_buffer_get_tag_table(buffer());
        return gtk_text_iter_has_tag(&at, gtk_text_tag_table_lookup(table, tag));
    }
    // Occurrences that touch come back as one range, so the number of ranges can be smaller than
    // the number of replacements.
    Ranges marks(const char *tag) const { return tagged_ranges(buffer(), tag); }
};

TEST_F(ReplaceTest, DialogRemembersAcceptedStrings) {
    use("old", "new", 0);
    std::string find, with;
    // The entries are read while the dialog is open and copied into std::string, since the text
    // GTK returns belongs to the entry. Cancel is enough here: only what the dialog opens with
    // matters.
    answer_next_dialog(GTK_RESPONSE_CANCEL, [&](GtkDialog *d) {
        find = gtk_entry_get_text(GTK_ENTRY(dialog_labelled(d, "Fi_nd what:")));
        with = gtk_entry_get_text(GTK_ENTRY(dialog_labelled(d, "Re_place with:")));
    });
    on_search_replace();
    EXPECT_EQ(find, "old");
    EXPECT_EQ(with, "new");
}

// The replacement contains the search string, so a search that went back over its own insertions
// would count more than 3. Each of the three letters turns into two, giving six, and the cursor
// moves from the old end, 3, to the new end, 6.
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

// What Replace All changes, its count and its marks, and one Undo back to the very text it
// found, with the cursor at the first occurrence and the document as read; Redo makes the
// change again. A line of each case holds its own matches, with and without untouched lines
// between.
TEST_F(ReplaceTest, ReplaceAllTable) {
    const std::string run(LONGLINE_RUN_CHARS - 1, 'x'); // an occurrence across a run's edge
    // The replaced ranges are offsets in the changed text, while first is an offset in the text
    // before the change. In "plain" the second "two" starts at 15; the first replacement shortens
    // the text by 2, so its mark is at 13-14.
    struct Case {
        const char *what;
        std::string text;
        const char *search, *replacement;
        gint match_case;
        std::string result;
        const char *message;
        Ranges replaced;
        gint first; // where the first occurrence starts
    } cases[] = {
        {"plain",
         "one two\nthree\n\ntwo",
         "two",
         "2",
         1,
         "one 2\nthree\n\n2",
         "2 strings replaced",
         {"4-5", "13-14"},
         4},
        {"case-insensitive",
         "Ab aB\nxx\nab",
         "ab",
         "c",
         0,
         "c c\nxx\nc",
         "3 strings replaced",
         {"0-1", "2-3", "7-8"},
         0},
        {"exact case", "Ab aB ab", "ab", "c", 1, "Ab aB c", "1 strings replaced", {"6-7"}, 6},
        {"old texts of several forms and lengths",
         "Stra\u00dfe STRASSE Strasse",
         "ss",
         "t",
         0,
         "Strate STRAtE Strate",
         "3 strings replaced",
         {"4-5", "11-12", "18-19"},
         4},
        {"line break, CR LF",
         "x one\r\ntwo\r\none\r\ntwo",
         "one\r\ntwo",
         "1\n2",
         0,
         "x 1\n2\n1\n2",
         "2 strings replaced",
         {"2-5", "6-9"},
         2},
        {"line break, mixed",
         "a\none\r\ntwo one\rtwo one\ntwo",
         "one\ntwo",
         "-",
         1,
         "a\n- - -",
         "3 strings replaced",
         {"2-3", "4-5", "6-7"},
         2},
        {"longer",
         "a-a\n\na",
         "a",
         "bcd",
         1,
         "bcd-bcd\n\nbcd",
         "3 strings replaced",
         {"0-3", "4-7", "9-12"},
         0},
        {"shorter",
         "abc abc\nabc",
         "abc",
         "z",
         1,
         "z z\nz",
         "3 strings replaced",
         {"0-1", "2-3", "4-5"},
         0},
        {"empty", "x abc abc\nabc", "abc", "", 1, "x  \n", "3 strings replaced", {}, 2},
        {"none", "abc", "d", "e", 1, "abc", "0 strings replaced", {}, 0},
        {"runs of a long line",
         run + "ab" + run + "ab" + run + "\nab",
         "AB",
         "c",
         0,
         run + "c" + run + "c" + run + "\nc",
         "3 strings replaced",
         {std::to_string(run.size()) + "-" + std::to_string(run.size() + 1),
          std::to_string(2 * run.size() + 1) + "-" + std::to_string(2 * run.size() + 2),
          std::to_string(3 * run.size() + 3) + "-" + std::to_string(3 * run.size() + 4)},
         gint(run.size())},
    };
    const std::string path = temp_dir() + "/replace-table.txt";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Opened, so that its kept line breaks and its long lines are as a file's are.
        write_file(path, c.text);
        // Stops the test if the file can't be opened, as the checks below would otherwise judge
        // the text of the case before.
        ASSERT_TRUE(open_document(path));
        const std::string before = text(); // a file of CR LF alone is read with LF
        use(c.search, c.replacement, 1, c.match_case);
        EXPECT_EQ(replace_all_through_dialog(), c.message);
        EXPECT_EQ(text(), c.result);
        EXPECT_EQ(marks("replaced"), c.replaced);
        EXPECT_EQ(marks("searched"), Ranges{});
        // The "none" case changes nothing, so the document must stay unmodified. Undo and Redo
        // then have nothing to do, and the same checks still hold for it.
        const bool changed = c.result != before;
        EXPECT_EQ(buffer_modified(), changed);
        undo();
        EXPECT_EQ(text(), before) << "one Undo takes back the whole run";
        // With Undo insensitive after one step, the whole run, marks included, has left no second
        // step behind.
        EXPECT_FALSE(item_sensitive("/Edit/Undo"));
        EXPECT_EQ(sel(), std::to_string(c.first) + "-" + std::to_string(c.first));
        // Undo has to bring back the unmodified state along with the text, and Redo has to take it
        // away again.
        EXPECT_FALSE(buffer_modified());
        redo();
        EXPECT_EQ(text(), c.result);
        EXPECT_EQ(buffer_modified(), changed);
    }
    // Both checks look at the document left open by the last case, so the long-line case must stay
    // at the end of the table.
    EXPECT_TRUE(longline_forced());
    EXPECT_NE(marks("vellit-line-run"), Ranges{}) << "the long line is still laid out in runs";
}

// The typing just before stays a step of its own, also when the replacing's first change is
// of one character, as a typed one would be.
TEST_F(ReplaceTest, ReplaceAllAfterTypingIsAStepOfItsOwn) {
    // Offset 3 is the end of the text, after "b", so the typing gives "a\nbxy" and the replacement
    // then happens at offset 0.
    set_text("a\nb");
    place_cursor(3);
    type_text("xy");
    use("a", "c", 1);
    replace_all_through_dialog();
    ASSERT_EQ(text(), "c\nbxy");
    // The first Undo may take back only the "c"; the second takes back both typed letters
    // together. Had the steps been joined, the first would already give "a\nb".
    undo();
    EXPECT_EQ(text(), "a\nbxy");
    undo();
    EXPECT_EQ(text(), "a\nb");
}

// The cursor returns to where it stood in the changed text: text inserted right there goes
// before it.
TEST_F(ReplaceTest, ReplaceAllReturnsCursorToItsPlace) {
    // The cursor at 1 stands right behind the first "a". That letter becomes "bbb", which goes in
    // before the cursor, so the cursor ends at 3.
    set_text("a-a-a");
    place_cursor(1);
    use("a", "bbb", 1);
    replace_all_through_dialog();
    EXPECT_EQ(text(), "bbb-bbb-bbb");
    EXPECT_EQ(sel(), "3-3");
}

// A cursor at the start of an occurrence, inside it or at its end lands behind the replacement: 0,
// 2 and 3 all become 4. Elsewhere it shifts by the growth before it, so 4 becomes 5. The second
// occurrence starts at 6 and its replacement covers 7-11, so 6 and 9 both become 11.
TEST_F(ReplaceTest, ReplaceAllPutsTheCursorWhereItStoodInTheChangedText) {
    struct Case {
        gint cursor;
        const char *selection;
    } cases[] = {{0, "4-4"}, {2, "4-4"}, {3, "4-4"}, {4, "5-5"}, {6, "11-11"}, {9, "11-11"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cursor);
        set_text("abc-\n\nabc");
        place_cursor(c.cursor);
        use("abc", "wxyz", 1);
        replace_all_through_dialog();
        EXPECT_EQ(sel(), c.selection);
    }
}

// Far more lines than are shown: the view stays on the lines it showed, and the marks of the
// lines it shows later are there when they are shown.
TEST_F(ReplaceTest, ReplaceAllInALongDocument) {
    std::string doc;
    for (int i = 0; i < 5000; i++)
        doc += i % 1000 ? "a match here\n" : "nothing here\n";
    set_text(doc);
    place_cursor(0);
    // GtkTextView works out line heights in idle handlers, so pending work has to run before
    // scrolling and before positions are read.
    flush();
    GtkTextView *tv = GTK_TEXT_VIEW(view());
    GtkTextIter line;
    gtk_text_buffer_get_iter_at_line(buffer(), &line, 2400);
    gtk_text_view_scroll_to_iter(tv, &line, 0, TRUE, 0, 0);
    flush();
    // The visible rectangle is in buffer coordinates, which is also what the line lookup takes, so
    // shown.y needs no conversion.
    auto top_line = [&] {
        GdkRectangle shown;
        gtk_text_view_get_visible_rect(tv, &shown);
        GtkTextIter top;
        gtk_text_view_get_line_at_y(tv, &top, shown.y, nullptr);
        return gtk_text_iter_get_line(&top);
    };
    const gint top = top_line();
    // Proves that the view did scroll. If it had stayed at the top, the later comparison would
    // hold without showing anything.
    ASSERT_GT(top, 2000);

    use("match", "hit", 1);
    EXPECT_EQ(replace_all_through_dialog(), "4995 strings replaced");
    flush();
    EXPECT_EQ(top_line(), top);
    // The replacing has changed the buffer, which makes older iterators invalid, so line is set
    // anew. Offset 2 in the line is the "h" of "hit", behind "a ".
    gtk_text_buffer_get_iter_at_line(buffer(), &line, top + 1);
    EXPECT_TRUE(tagged(gtk_text_iter_get_offset(&line) + 2, "replaced"));

    gtk_text_buffer_get_end_iter(buffer(), &line);
    gtk_text_view_scroll_to_iter(tv, &line, 0, FALSE, 0, 0);
    flush();
    gtk_text_buffer_get_iter_at_line(buffer(), &line, 4998);
    EXPECT_TRUE(tagged(gtk_text_iter_get_offset(&line) + 2, "replaced")) << "marked when shown";

    undo();
    EXPECT_EQ(text(), doc);
}

// In the first case No leaves 0-1 alone and Yes turns 3-4 into "bb", which moves the last "a" from
// 6 to 7; Cancel leaves it selected at 7-8. In the second the new "A" matches again because case
// is ignored, so the search comes round to 0-1. In the third nothing is left to find after one
// Yes, and the loop ends without a Cancel.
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
        // Has to exist before the command starts, as the questions come up while
        // on_search_replace() runs.
        QuestionScript script(buffer(), c.answers);
        on_search_replace();
        flush();
        // Comparing whole lists checks the number and the order of the questions as well as their
        // places.
        EXPECT_EQ(script.seen_selections, c.asked);
        for (const std::string &t : script.seen_texts)
            EXPECT_EQ(t, "Replace?");
        EXPECT_EQ(text(), c.result);
        EXPECT_EQ(sel(), c.final_selection);
        EXPECT_EQ(marks("replaced"), c.replaced);
        EXPECT_EQ(marks("searched"), c.searched);
        EXPECT_EQ(hlight_check_searched(), 1);
    }
}

// In asking mode each Yes is an undo step of its own, taken back latest first: "b b", "b a", "a
// a". Replace-all mode puts its whole run into one step.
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
    // No response is given by the helper here, so the "\n" typed into the entry, as the Enter key,
    // has to accept the dialog.
    answer_next_dialog(GTK_RESPONSE_NONE, [](GtkDialog *d) {
        dialog_type(dialog_labelled(d, "Re_place with:"), "2\n");
    });
    auto message = answer_next_dialog(GTK_RESPONSE_CANCEL);
    on_search_replace();
    EXPECT_EQ(message->text, "1 strings replaced");
    EXPECT_EQ(text(), "one 2");
    // Accepting stores the typed text in the search state, which held no replacement before.
    EXPECT_STREQ(search_state().replace_string.get(), "2");
}

// A replacement's line breaks are written as the document keeps its own, whatever style they
// were given in, and a search string's line breaks find the document's.
TEST_F(ReplaceTest, LineBreaksAreTheDocumentsOwn) {
    // In the first case "\n" goes in as CR LF, in the second "\r\n" goes in as a lone CR. A file
    // with nothing but CR LF is read with LF, so there "\r\n" becomes "\n".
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
    // The first match is 8 characters long with its CR LF. Its replacement "x\r\ny" has 4, so the
    // next match starts at 5, behind the space, and ends at 12 because a lone CR makes it 7 long.
    // Both replacements get CR LF, also the one that takes the place of a CR.
    EXPECT_EQ(script.seen_selections, (Ranges{"0-8", "5-12"}));
    EXPECT_EQ(text(), "x\r\ny x\r\ny\n");
}

} // namespace
