// SPDX-License-Identifier: GPL-2.0-or-later
// A look over a text piece by piece decides as the whole text's decoding does, or declines.
#include "file/survey.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

constexpr gsize KEEP = 100;

SurveyRead from_memory(const std::string &bytes) {
    return [&bytes](gsize offset, gchar *to, gsize len) {
        if (offset + len > bytes.size())
            return false;
        memcpy(to, bytes.data() + offset, len);
        return true;
    };
}

// Expects the look over bytes in pieces of piece bytes, keeping keep of them, to decline, or to
// decide as decoding.
void expect_as_decoded(const std::string &bytes, gsize piece, bool declined, gsize keep = KEEP) {
    DocioText looked;
    const bool ok = survey_bytes(from_memory(bytes), bytes.size(), keep, piece, looked);
    EXPECT_EQ(ok, !declined) << "in pieces of " << piece;
    if (!ok)
        return;
    DocioText whole;
    ASSERT_TRUE(docio_decode(bytes, DocioFormat(), "/x/t.txt", whole, nullptr));
    EXPECT_EQ(looked.format.charset, whole.format.charset);
    EXPECT_EQ(looked.format.lineend, whole.format.lineend);
    EXPECT_EQ(looked.format.kept_lineends, whole.format.kept_lineends);
    EXPECT_EQ(looked.format.bom, whole.format.bom);
    EXPECT_FALSE(whole.cut_at_zero);
    EXPECT_EQ(looked.longest_line, whole.longest_line) << "in pieces of " << piece;
    EXPECT_EQ(looked.text, whole.text.substr(0, keep));
}

class SurveyTest : public ::testing::Test {
  protected:
    // ASCII alone is the locale's set, here UTF-8.
    void SetUp() override { setenv("CHARSET", "UTF-8", 1); }
};

TEST_F(SurveyTest, DecidesAsTheWholeTextOrDeclines) {
    const std::string mixed = "ASCII, é ß, 日本語, 𝄞 and more\nand a longer line of ASCII\n";
    struct Case {
        const char *what;
        std::string bytes;
        bool declined;
    } cases[] = {
        {"empty", "", false},
        {"ASCII lines", "one\ntwo\nthree lines\n", false},
        {"characters of two, three and four bytes", mixed + mixed + mixed, false},
        {"no line feed", std::string(300, 'x') + "é", false},
        {"an escape after the first character that is not ASCII", "é\x1b[1mbold\n", false},
        {"an escape before it", "\x1b$Bsomething é\n", true},
        {"a byte order mark", "\xEF\xBB\xBFmarked\n", true},
        {"a zero byte", std::string("text\0more", 9), true},
        {"CR LF line endings", "one\r\ntwo\r\n", true},
        {"a lone CR", "one\rtwo\n", true},
        {"a byte of ISO-8859-1", mixed + "caf\xE9\n" + mixed, true},
        {"a character cut at the end", mixed + "\xE6\x97", true},
        {"a continuation byte alone", mixed + "\x80" + mixed, true},
        {"an overlong form", mixed + "\xC0\xAF" + mixed, true},
        {"a surrogate", mixed + "\xED\xA0\x80" + mixed, true},
        // HZ's escapes are ASCII: detection may read such text as GB2312.
        {"ASCII with HZ escapes", "This is HZ: ~{<:Ky2;S{#,NpJ)l6HK!#~}Bye.\n", true},
        {"HZ escapes after a character that is not ASCII", "é ~{<:Ky2;S{#,NpJ)l6HK!#~}\n", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (gsize piece : {4, 5, 6, 7, 13, 64, 4096})
            expect_as_decoded(c.bytes, piece, c.declined);
        // The mark is looked for however little of the start is kept.
        for (gsize keep : {0, 2})
            expect_as_decoded(c.bytes, 64, c.declined, keep);
    }
}

TEST_F(SurveyTest, LargeTextIsLookedOverInParts) {
    // The parts are cut near the middle and the quarters: a character of four bytes and a long
    // line stand across each cut in turn.
    std::string lines;
    while (lines.size() < (gsize(17) << 20))
        lines += "a short line\n";
    const gsize len = lines.size();
    for (gsize at : {len / 4 - 1, len / 3 - 2, len / 2 - 3, 3 * len / 4}) {
        std::string text = lines;
        text.replace(at, 4, "𝄞");
        text.replace(at - 500, 400, std::string(400, 'x'));
        expect_as_decoded(text, 256 << 10, false);
        text.replace(at + 1, 1, "a"); // the character broken
        expect_as_decoded(text, 256 << 10, true);
    }
}

} // namespace
