// SPDX-License-Identifier: GPL-2.0-or-later
// Whether a text holds a line too wide to draw unwrapped, before it goes into a buffer.
#include "view/longline.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Checks a width test that takes raw bytes, a length, the advance of one character and the tab
// width, and tells whether the longest line is too wide. A first table varies the text at a fixed
// advance, with repeat() building the long inputs; a second test varies the advance and the
// length.
std::string repeat(const std::string &piece, int times) {
    std::string s;
    for (int i = 0; i < times; i++)
        s += piece;
    return s;
}

// Widths are counted in columns, not bytes: 400 tabs of 8 make exactly 3200 and fit, 401 make
// 3208; 1601 wide characters make 3202, while 3200 two-byte characters still fit. The rows for
// breaks hold pieces of 3000, which would pass the limit if two of them were joined.
TEST(LonglineTooWide, LongestLineAgainstTheLimit) {
    constexpr gint advance = 10; // 3,200 characters fit
    struct Case {
        const char *what;
        std::string text;
        bool too_wide;
    } cases[] = {
        {"empty", "", false},
        {"ordinary lines", repeat("a line of text\n", 1000), false},
        {"exactly at the limit", std::string(3200, 'x'), false},
        {"one past the limit", std::string(3201, 'x'), true},
        {"100,000 characters", std::string(100000, 'x'), true},
        {"long line last, no line break", "short\n" + std::string(4000, 'x'), true},
        {"LF breaks the count", repeat(std::string(3000, 'x') + "\n", 5), false},
        {"CR breaks the count", repeat(std::string(3000, 'x') + "\r", 5), false},
        {"CR LF breaks the count", repeat(std::string(3000, 'x') + "\r\n", 5), false},
        {"paragraph separator breaks the count",
         std::string(3000, 'x') + "\u2029" + std::string(3000, 'x'), false},
        {"tabs count a tab width each", std::string(401, '\t'), true},
        {"tabs under the limit", std::string(400, '\t'), false},
        {"wide characters count twice", repeat("\u56fd", 1601), true},
        {"narrow non-ASCII characters count once", repeat("\u00e9", 3200), false},
        {"bytes that are no UTF-8 count once each", std::string(3201, '\xff'), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(bool(longline_too_wide(c.text.data(), c.text.size(), advance, 8)), c.too_wide)
            << c.what;
}

TEST(LonglineTooWide, AdvanceAndLengthAreHonoured) {
    const std::string line(1000, 'x');
    // 1000 characters at an advance of 32 come to 32000, the same product as 3200 at 10, and still
    // fit; at 33 they do not.
    EXPECT_FALSE(longline_too_wide(line.data(), line.size(), 32, 8));
    EXPECT_TRUE(longline_too_wide(line.data(), line.size(), 33, 8));
    // Only len bytes are read.
    EXPECT_FALSE(longline_too_wide(line.data(), 10, 100, 8));
    // A null pointer is accepted when the length is 0.
    EXPECT_FALSE(longline_too_wide(nullptr, 0, 10, 8));
}

} // namespace
