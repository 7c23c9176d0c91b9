// SPDX-License-Identifier: GPL-2.0-or-later
// Edits of a piece counted in characters land on the right bytes of its UTF-8, and a place or
// a length past the piece's end stops there.
#include "file/piece_edit.h"

#include <gtest/gtest.h>

namespace {

TEST(PieceEdit, CharactersNotBytes) {
    // "a", "ä" (2 bytes), "€" (3), "😀" (4), "z"
    const std::string piece = "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80z";
    const struct Case {
        glong at, removed;
        const char *inserted, *want;
    } cases[] = {
        {0, 0, "<", "<a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80z"},
        {2, 0, "|", "a\xC3\xA4|\xE2\x82\xAC\xF0\x9F\x98\x80z"},
        {5, 0, ">", "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80z>"},
        {1, 2, "", "a\xF0\x9F\x98\x80z"},
        {3, 1, "\xC3\xA9", "a\xC3\xA4\xE2\x82\xAC\xC3\xA9z"},
        {0, 5, "", ""},
        {4, 99, "!", "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80!"},
        {99, 3, "+", "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80z+"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.at << " " << c.removed << " " << c.inserted);
        std::string bytes = piece;
        piece_edit_apply(bytes, {0, c.at, c.removed, c.inserted});
        EXPECT_EQ(bytes, c.want);
    }
}

// Each edit counts its place in the piece as the edits before it left it.
TEST(PieceEdit, InTurn) {
    std::string bytes = "0123456789";
    for (const PieceEdit &edit : {PieceEdit{0, 0, 0, "\xE2\x82\xAC"}, PieceEdit{0, 2, 3, ""},
                                  PieceEdit{0, 1, 0, "ab"}, PieceEdit{0, 0, 1, ""}})
        piece_edit_apply(bytes, edit);
    EXPECT_EQ(bytes, "ab0456789");
}

} // namespace
