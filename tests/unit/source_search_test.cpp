// SPDX-License-Identifier: GPL-2.0-or-later
// The iterator searches on a bare buffer: exact and case-insensitive, forward and backward,
// with limits, multi-line strings and text whose folded form differs in length.
#include "base/gptr.h"
#include "search/source_search.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// A table of small texts and one generated long document are put into a GtkTextBuffer, and
// searches run on iterators into it with no view or widget. The fixture makes a buffer per test,
// turns character offsets into iterators and reduces a search result to a short string, which is
// compared with a string built from the expected offsets. The buffer has to be filled before a
// search, because iterators are made from its current text and do not survive a change to it.
constexpr auto EXACT = GTK_SOURCE_SEARCH_VISIBLE_ONLY;
constexpr auto FOLD =
    GtkSourceSearchFlags(GTK_SOURCE_SEARCH_CASE_INSENSITIVE | GTK_SOURCE_SEARCH_TEXT_ONLY);
// Works as a marker in the offset columns because a real character offset is never negative.
constexpr int NONE = -1;

// Offsets count characters, not bytes, and the end is exclusive: in "λ ΣΟΦΟΣ" the word covers 2 to
// 7, though each Greek letter takes two bytes in UTF-8.
struct Case {
    const char *what;
    const char *text;
    const char *needle;
    GtkSourceSearchFlags flags;
    bool backward;
    int from;       // character offset of the start iterator; -1: buffer end
    int limit;      // -1: none
    int start, end; // expected match; NONE when nothing is found
};

// Expected bounds are those of the text found, not of the needle: "STRASSE" has seven letters, but
// matches the six characters 4 to 10 of "Die Straße hier". Going backward, a match must end at or
// before the start: from 4 in "ab ab" the second "ab" (3 to 5) is passed over and 0 to 2 is found.
const Case cases[] = {
    {"ASCII case", "xx ABC yy", "abc", FOLD, false, 0, NONE, 3, 6},
    {"ASCII case, needle upper", "xx abc yy", "ABC", FOLD, false, 0, NONE, 3, 6},
    {"exact skips other case", "xx ABC abc", "abc", EXACT, false, 0, NONE, 7, 10},
    {"exact finds nothing", "ABC", "abc", EXACT, false, 0, NONE, NONE, NONE},
    {"Greek with final sigma", "λ ΣΟΦΟΣ", "σοφος", FOLD, false, 0, NONE, 2, 7},
    {"Cyrillic", "Привет МИР", "мир", FOLD, false, 0, NONE, 7, 10},
    {"Cyrillic backward", "мир Мир МИР", "мИр", FOLD, true, 8, NONE, 4, 7},
    {"sharp s finds SS", "Die Straße hier", "STRASSE", FOLD, false, 0, NONE, 4, 10},
    {"SS finds sharp s", "DIE STRASSE", "straße", FOLD, false, 0, NONE, 4, 11},
    {"half of a sharp s is no match", "ß", "s", FOLD, false, 0, NONE, NONE, NONE},
    {"precomposed finds combining", "le cafe\u0301!", "CAF\u00c9", FOLD, false, 0, NONE, 3, 8},
    {"combining finds precomposed", "le caf\u00e9!", "cafe\u0301", FOLD, false, 0, NONE, 3, 7},
    {"base letter skips accented one", "\u00e9 e", "E", FOLD, false, 0, NONE, 2, 3},
    {"non-ASCII text folds to ASCII", "\u212a", "k", FOLD, false, 0, NONE, 0, 1},
    {"multi-line", "one\nTWO\nthree", "ONE\ntwo\nTH", FOLD, false, 0, NONE, 0, 10},
    {"multi-line backward", "one\nTWO\nthree", "e\ntwo\nT", FOLD, true, NONE, NONE, 2, 9},
    {"multi-line needs whole middle line", "a\nbX\nc", "a\nb\nc", FOLD, false, 0, NONE, NONE, NONE},
    {"needle ends with a line break", "ab\ncd", "B\n", FOLD, false, 0, NONE, 1, 3},
    {"empty lines", "a\n\n\nb", "\n\nB", FOLD, false, 0, NONE, 2, 5},
    {"empty lines backward", "\n\nx\n\n", "\n\n", FOLD, true, NONE, NONE, 3, 5},
    {"very start", "Abc", "a", FOLD, false, 0, NONE, 0, 1},
    {"very end", "xyZ", "z", FOLD, false, 0, NONE, 2, 3},
    {"backward ends exactly at start", "xyZ", "z", FOLD, true, 3, NONE, 2, 3},
    {"backward ends exactly at start, exact", "ab ab", "ab", EXACT, true, 5, NONE, 3, 5},
    {"backward from a match start", "ab ab", "AB", FOLD, true, 3, NONE, 0, 2},
    {"backward inside a match", "ab ab", "AB", FOLD, true, 4, NONE, 0, 2},
    {"forward from a match start", "ab ab", "AB", FOLD, false, 3, NONE, 3, 5},
    {"forward from inside a match", "ab ab", "AB", FOLD, false, 1, NONE, 3, 5},
    {"nothing after the last", "ab ab", "AB", FOLD, false, 4, NONE, NONE, NONE},
    {"non-overlapping start", "aaaa", "AA", FOLD, false, 2, NONE, 2, 4},
    {"limit cuts a match", "abc abc", "ABC", FOLD, false, 1, 6, NONE, NONE},
    {"limit just holds a match", "abc abc", "ABC", FOLD, false, 1, 7, 4, 7},
    {"backward limit cuts a match", "abc abc", "ABC", FOLD, true, 6, 1, NONE, NONE},
    {"backward limit holds a match", "abc abc", "ABC", FOLD, true, NONE, 4, 4, 7},
    {"exact limit", "abc abc", "abc", EXACT, false, 1, 6, NONE, NONE},
};

class SourceSearchTest : public ::testing::Test {
  protected:
    void SetUp() override { buffer_ = gtk_text_buffer_new(nullptr); }
    void TearDown() override { g_object_unref(buffer_); }

    // Any negative offset gives the buffer's end, so NONE can be passed straight through.
    GtkTextIter at(int offset) const {
        GtkTextIter iter;
        if (offset < 0)
            gtk_text_buffer_get_end_iter(buffer_, &iter);
        else
            gtk_text_buffer_get_iter_at_offset(buffer_, &iter, offset);
        return iter;
    }

    // The match as "start-end", or "none".
    std::string search(const char *needle, GtkSourceSearchFlags flags, bool backward, int from,
                       int limit = NONE) const {
        // With no limit, lim is merely the buffer's end and goes unused, since lp is then null.
        GtkTextIter iter = at(from), lim = at(limit), s, e;
        const GtkTextIter *lp = limit == NONE ? nullptr : &lim;
        gboolean found = backward
                             ? gtk_source_iter_backward_search(&iter, needle, flags, &s, &e, lp)
                             : gtk_source_iter_forward_search(&iter, needle, flags, &s, &e, lp);
        // s and e start uninitialised, so their offsets are read only after a match.
        if (!found)
            return "none";
        return std::to_string(gtk_text_iter_get_offset(&s)) + "-" +
               std::to_string(gtk_text_iter_get_offset(&e));
    }

    GtkTextBuffer *buffer_ = nullptr;
};

// Must build the same form as search() does, e.g. 3 and 6 give "3-6". Only start decides on
// "none"; end is then ignored.
std::string expected(int start, int end) {
    return start == NONE ? "none" : std::to_string(start) + "-" + std::to_string(end);
}

TEST_F(SourceSearchTest, Table) {
    for (const Case &c : cases) {
        // Names the row in a failure message; EXPECT_EQ lets the remaining rows run.
        SCOPED_TRACE(c.what);
        gtk_text_buffer_set_text(buffer_, c.text, -1);
        EXPECT_EQ(search(c.needle, c.flags, c.backward, c.from, c.limit), expected(c.start, c.end));
    }
}

// A document far longer than one piece of fetched text: the match is found, with the same
// bounds, wherever the search starts, also when the match spans a line break.
TEST_F(SourceSearchTest, LongDocumentFromEveryLine) {
    // LINE counts the line break, so line n starts at offset n * LINE. The text is ASCII, which
    // keeps byte and character offsets equal.
    constexpr int LINE = 200, LINES = 700, TARGET_LINE = 400;
    std::string text;
    for (int i = 0; i < LINES; ++i) {
        std::string line(LINE - 1, 'x');
        // FOO takes columns 196 to 198, right before the break at 199, so that it joins BAR on the
        // next line.
        if (i == TARGET_LINE)
            line.replace(LINE - 4, 3, "FOO");
        if (i == TARGET_LINE + 1)
            line.replace(0, 3, "BAR");
        text += line + "\n";
    }
    gtk_text_buffer_set_text(buffer_, text.c_str(), -1);
    // 400 * 200 + 196 = 80196; three letters, the break and three letters make 7 characters,
    // ending at 80203.
    const int start = TARGET_LINE * LINE + LINE - 4;
    const std::string match = expected(start, start + 7);
    for (int line = 0; line <= TARGET_LINE; ++line)
        ASSERT_EQ(search("foo\nbar", FOLD, false, line * LINE), match) << "from line " << line;
    for (int line = TARGET_LINE + 2; line <= LINES; ++line)
        ASSERT_EQ(search("foo\nbar", FOLD, true, line * LINE), match) << "from line " << line;
    // One character past the only match's start going forward, or one short of its end going
    // backward, must already lose it.
    EXPECT_EQ(search("foo\nbar", FOLD, false, start + 1), "none");
    EXPECT_EQ(search("foo\nbar", FOLD, true, start + 6), "none");
}

} // namespace
