// SPDX-License-Identifier: GPL-2.0-or-later
// Line-ending detection, normalisation to LF and conversion back for saving.
#include "file/lineend.h"

#include "base/gptr.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Drives the line-ending functions with tables of texts, where each row pairs an input with the
// result wanted from it. A failing row is named by its text run through escaped, so that CR and LF
// print as \r and \n instead of breaking up the message. The conversions work on g_strdup copies,
// because they need text they may change. The longest-line test builds large inputs instead and
// compares with a plain count.
std::string escaped(const std::string &s) {
    GCharPtr e(g_strescape(s.c_str(), nullptr));
    return e.get();
}

// A CR counts as CR+LF only with an LF right behind it, so "a\r\rb\n" is CR; a text without breaks
// falls back to LF.
TEST(DetectLineEnding, FirstEndingDecides) {
    struct Case {
        const char *text;
        gint code;
    } cases[] = {
        {"a\r\nb", LINEEND_CR_LF}, {"a\rb", LINEEND_CR},      {"a\nb\r\n", LINEEND_LF},
        {"no breaks", LINEEND_LF}, {"ends in\r", LINEEND_CR}, {"\r\nstart", LINEEND_CR_LF},
        {"\nstart", LINEEND_LF},   {"", LINEEND_LF},          {"a\r\rb\n", LINEEND_CR},
    };
    for (const Case &c : cases)
        EXPECT_EQ(detect_line_ending(c.text), c.code) << escaped(c.text);
}

TEST(ConvertLineEndingToLf, EveryCrBecomesOneLf) {
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"a\r\r\nb", "a\n\nb"},     {"\r", "\n"}, {"a\r\nb\r\n", "a\nb\n"}, {"a\nb\rc", "a\nb\nc"},
        {"no breaks", "no breaks"}, {"", ""},     {"\r\n\r\n\r", "\n\n\n"},
    };
    for (const Case &c : cases) {
        GCharPtr text(g_strdup(c.in));
        // Works in the caller's buffer, which suffices because the text can only shrink: the five
        // bytes of "a\r\r\nb" become the four of "a\n\nb".
        convert_line_ending_to_lf(text.get());
        EXPECT_STREQ(text.get(), c.out) << escaped(c.in);
    }
}

// The input is taken to hold LF breaks: a CR already there is kept, so "a\r\nb" to CR+LF gains a
// second CR. Code 0 leaves the LFs as they are.
TEST(ConvertLineEnding, ForSaving) {
    struct Case {
        const char *in;
        gint code;
        const char *out;
    } cases[] = {
        {"a\nb\n", LINEEND_CR, "a\rb\r"},
        {"a\nb\n", LINEEND_CR_LF, "a\r\nb\r\n"},
        {"a\r\nb", LINEEND_CR_LF, "a\r\r\nb"},
        {"\n\n", LINEEND_CR_LF, "\r\n\r\n"},
        {"a\nb", LINEEND_LF, "a\nb"},
        {"a\nb", 0, "a\nb"},
        {"no breaks", LINEEND_CR_LF, "no breaks"},
    };
    for (const Case &c : cases) {
        gchar *text = g_strdup(c.in);
        // Takes the pointer's address because the text may have to grow, as "a\nb\n" does from 4
        // bytes to 6 for CR+LF; the string it points to afterwards is the one to free.
        convert_line_ending(&text, c.code);
        EXPECT_STREQ(text, c.out) << escaped(c.in) << " to " << c.code;
        g_free(text);
    }
}

TEST(ConvertLineEnding, EmptyTextToCrLfIsANewString) {
    gchar *text = g_strdup("");
    const gchar *old = text;
    convert_line_ending(&text, LINEEND_CR_LF);
    EXPECT_STREQ(text, "");
    EXPECT_NE(text, old);
    g_free(text);
}

// A text is mixed when normalising it and converting back would not give its bytes again.
TEST(LineEndIsMixed, AnyBreakOfAnotherStyle) {
    struct Case {
        const char *text;
        gint code;
        gboolean mixed;
    } cases[] = {
        {"a\r\nb\r\n", LINEEND_CR_LF, FALSE},
        {"a\r\nb\nc", LINEEND_CR_LF, TRUE},
        {"a\r\nb\rc", LINEEND_CR_LF, TRUE},
        {"a\r\r\nb", LINEEND_CR, TRUE},
        {"a\rb\r\r", LINEEND_CR, FALSE},
        {"a\rb\n", LINEEND_CR, TRUE},
        {"a\nb\n", LINEEND_LF, FALSE},
        {"a\nb\r", LINEEND_LF, TRUE},
        {"\r", LINEEND_CR, FALSE},
        {"", LINEEND_CR_LF, FALSE},
        {"no breaks", LINEEND_CR, FALSE},
        {"a\nb", 0, FALSE}, // an unknown code is LF
    };
    for (const Case &c : cases)
        EXPECT_EQ(lineend_is_mixed(c.text, c.code), c.mixed) << escaped(c.text) << " " << c.code;
    EXPECT_STREQ(lineend_break(LINEEND_CR_LF), "\r\n");
    EXPECT_STREQ(lineend_break(LINEEND_CR), "\r");
    EXPECT_STREQ(lineend_break(LINEEND_LF), "\n");
    EXPECT_STREQ(lineend_break(0), "\n");
}

// The longest line, against a count line by line; a large text is measured in parts side by
// side, and a long line may start, end or lie wholly in any of them.
TEST(LongestLine, WhereverTheLongLineStands) {
    auto counted = [](const std::string &text) {
        gsize longest = 0, start = 0;
        for (gsize feed; (feed = text.find('\n', start)) != std::string::npos; start = feed + 1)
            longest = std::max(longest, feed - start);
        // What follows the last LF is a line too: "ab\ncd\nefg\n" gives 2, 2, 3 and then 0, hence
        // 3.
        return std::max(longest, text.size() - start);
    };
    std::vector<std::string> texts = {"", "a", "a\n", "\n", "\nabc", "ab\ncd\nefg\n", "\n\n"};
    std::string lines;
    while (lines.size() < (gsize(12) << 20))
        lines += "a short line\n";
    const gsize len = lines.size();
    for (gsize at : {gsize(0), len / 4, len / 3 - 5, len / 2 - 1000, 2 * len / 3, len - 100})
        for (gsize length : {gsize(300), gsize(3) << 20, gsize(7) << 20}) {
            std::string text = lines;
            // The run overwrites LFs as well, joining the lines it covers. It is capped so that
            // the text keeps its size: at len - 100 even the 7 MiB run covers just the last 100
            // bytes.
            text.replace(at, std::min(length, len - at), std::min(length, len - at), 'x');
            texts.push_back(text);
        }
    texts.push_back(std::string(gsize(9) << 20, 'x'));
    for (const std::string &text : texts)
        EXPECT_EQ(lineend_longest_line(text.data(), text.size()), counted(text))
            << text.size() << " bytes";
}

} // namespace
