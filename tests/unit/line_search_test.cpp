// SPDX-License-Identifier: GPL-2.0-or-later
// The document's searches on a bare buffer that keeps CR LF, CR and mixed line breaks: a line
// break of the search string matches any of them, exact or case-insensitive, both ways.
#include "base/gptr.h"
#include "search/line_search.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Each row of the table is loaded into a text buffer and searched in one direction from a given
// place, and the match comes back as a "start-end" string or "none". Every row runs twice, exactly
// and then with the search string in upper case and case ignored, and both runs must give the same
// answer. Offsets count characters and the end is exclusive, so a CR LF break takes two places and
// a CR, LF or paragraph separator one.
constexpr auto EXACT = GTK_SOURCE_SEARCH_VISIBLE_ONLY;
// Joining the flags with | gives an integer, which C++ does not turn back into the flags type
// without a cast.
constexpr auto FOLD =
    GtkSourceSearchFlags(GTK_SOURCE_SEARCH_CASE_INSENSITIVE | GTK_SOURCE_SEARCH_TEXT_ONLY);
// Real offsets are never negative, so -1 can stand for the end whatever the length of the text.
constexpr int END = -1;

struct Case {
    const char *what;
    const char *text;
    const char *needle;
    bool backward;
    int from;             // character offset of the start iterator; END: the buffer end
    const char *expected; // "start-end" in characters, or "none"
};

// In the first row the match starts at 2 and covers 3 + 2 + 3 characters, so it ends at 10. A
// backward match must end at or before the start iterator: from 16 the occurrence at 9-17 is
// passed over and 0-8 is found, while from 8 the one at 0-8 still counts.
const Case cases[] = {
    {"LF needle, CR LF text", "x one\r\ntwo y", "one\ntwo", false, 0, "2-10"},
    {"LF needle, CR text", "x one\rtwo y", "one\ntwo", false, 0, "2-9"},
    {"LF needle, LF text", "x one\ntwo y", "one\ntwo", false, 0, "2-9"},
    {"CR LF needle, LF text", "one\ntwo", "one\r\ntwo", false, 0, "0-7"},
    {"CR needle, CR LF text", "one\r\ntwo", "one\rtwo", false, 0, "0-8"},
    {"paragraph separator", "one\u2029two", "one\ntwo", false, 0, "0-7"},
    {"mixed breaks, three lines", "a\r\nb\rc\nd", "a\nb\nc\nd", false, 0, "0-8"},
    {"backward, CR LF", "one\r\ntwo one\r\ntwo", "one\ntwo", true, END, "9-17"},
    {"backward, CR", "one\rtwo one\rtwo", "one\ntwo", true, END, "8-15"},
    {"backward skips one ending after iter", "one\r\ntwo one\r\ntwo", "one\ntwo", true, 16, "0-8"},
    {"backward, match ends at iter", "one\r\ntwo", "one\ntwo", true, 8, "0-8"},
    {"forward from after a match start", "one\r\ntwo one\r\ntwo", "one\ntwo", false, 1, "9-17"},
    {"first piece must end its line", "one x\r\ntwo", "one\ntwo", false, 0, "none"},
    {"last piece must begin its line", "one\r\nx two", "one\ntwo", false, 0, "none"},
    {"middle piece fills its line", "a\r\nbX\r\nc", "a\nb\nc", false, 0, "none"},
    {"no break at the end", "one", "one\n", false, 0, "none"},
    {"break at the end", "one\r\n", "one\n", false, 0, "0-5"},
    {"needle begins with a break", "ab\r\ncd\r\nce", "\nce", false, 0, "6-10"},
    {"needle begins with a break, backward", "ab\r\ncd\r\nce", "\nc", true, 6, "2-5"},
    {"line break alone", "a\rb\r\nc", "\n", false, 2, "3-5"},
    {"line break alone, backward", "a\rb\r\nc", "\n", true, 3, "1-2"},
    {"empty lines", "a\r\n\r\n\r\nb", "\n\nb", false, 0, "3-8"},
    {"later line of an occurrence ending its line", "one one\r\ntwo", "one\ntwo", false, 0, "4-12"},
    {"earlier occurrence on a line, backward", "one one\r\ntwo", "one\ntwo", true, END, "4-12"},
};

class LineSearchTest : public ::testing::Test {
  protected:
    void SetUp() override { buffer_ = gtk_text_buffer_new(nullptr); }
    void TearDown() override { g_object_unref(buffer_); }

    std::string search(const char *needle, GtkSourceSearchFlags flags, bool backward,
                       int from) const {
        GtkTextIter iter, s, e;
        if (from == END)
            gtk_text_buffer_get_end_iter(buffer_, &iter);
        else
            gtk_text_buffer_get_iter_at_offset(buffer_, &iter, from);
        // The iterators s and e are read only after a match, since they have no initial value of
        // their own.
        gboolean found = backward ? line_search_backward(&iter, needle, flags, &s, &e)
                                  : line_search_forward(&iter, needle, flags, &s, &e);
        if (!found)
            return "none";
        return std::to_string(gtk_text_iter_get_offset(&s)) + "-" +
               std::to_string(gtk_text_iter_get_offset(&e));
    }

    GtkTextBuffer *buffer_ = nullptr;
};

TEST_F(LineSearchTest, ExactAndCaseInsensitive) {
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Setting the text replaces the previous row's and invalidates iterators into it; search()
        // makes new ones on each call. The -1 means the text runs to its nul.
        gtk_text_buffer_set_text(buffer_, c.text, -1);
        EXPECT_EQ(search(c.needle, EXACT, c.backward, c.from), c.expected) << "exact";
        // Upper-casing leaves line breaks as they are, so only the letters differ from the exact
        // run.
        GCharPtr upper(g_utf8_strup(c.needle, -1));
        EXPECT_EQ(search(upper.get(), FOLD, c.backward, c.from), c.expected) << "folded";
    }
}

TEST_F(LineSearchTest, ExactKeepsCase) {
    gtk_text_buffer_set_text(buffer_, "One\r\nTwo one\r\ntwo", -1);
    // Ignoring case would give 0-8 here; the exact search has to pass over "One" and "Two" and go
    // on to 9-17.
    EXPECT_EQ(search("one\ntwo", EXACT, false, 0), "9-17");
    EXPECT_EQ(search("One\nTwo", EXACT, true, END), "0-8");
}

// Far more lines than a search reads at once, the match near the end.
TEST_F(LineSearchTest, LongDocument) {
    std::string text;
    // Every line ends in "one" and the next begins with "one", so the first piece fits at each
    // line end and the search must reject it on the second.
    for (int i = 0; i < 5000; ++i)
        text += "one two one\r\n";
    text += "one\r\ntwo\r\n";
    gtk_text_buffer_set_text(buffer_, text.c_str(), -1);
    // A filler line has 11 characters and a two-character break, 13 in all, so the match starts at
    // 65000 and ends 8 later at 65008.
    const int start = 5000 * 13;
    const std::string match = std::to_string(start) + "-" + std::to_string(start + 8);
    EXPECT_EQ(search("one\ntwo", FOLD, false, 0), match);
    EXPECT_EQ(search("ONE\nTWO", FOLD, true, END), match);
}

TEST(LineSearchBreaks, WrittenInTheGivenStyle) {
    // A CR LF pair counts as one break; taken as two it would come out as an additional empty
    // line.
    EXPECT_EQ(line_search_breaks_as("a\nb\r\nc\rd", "\r\n"), "a\r\nb\r\nc\r\nd");
    EXPECT_EQ(line_search_breaks_as("a\r\nb\u2029", "\r"), "a\rb\r");
    // Adjacent breaks stay separate, so empty lines survive.
    EXPECT_EQ(line_search_breaks_as("\n\n", "\n"), "\n\n");
    EXPECT_EQ(line_search_breaks_as("no break", "\r\n"), "no break");
}

} // namespace
