// SPDX-License-Identifier: GPL-2.0-or-later
// Byte order marks: which set owns which mark, when a save writes it, and UTF-16 and UTF-32
// read by hand as the converter reads them where they are valid.
#include "file/bom.h"

#include "base/gptr.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(Bom, MarksBelongToTheirOwnSetsOnly) {
    struct Case {
        const char *charset;
        char bom;
    } cases[] = {
        {"UTF-8", BOM_UTF8},       {"utf8", BOM_UTF8},       {"UTF-16LE", BOM_UTF16LE},
        {"utf-16le", BOM_UTF16LE}, {"UTF16BE", BOM_UTF16BE}, {"UTF-32LE", BOM_UTF32LE},
        {"UTF_32BE", BOM_UTF32BE}, {"UTF-16", BOM_NONE},     {"UTF-32", BOM_NONE},
        {"UCS-2LE", BOM_NONE},     {"ISO-8859-1", BOM_NONE}, {"", BOM_NONE},
    };
    for (const Case &c : cases)
        EXPECT_EQ(bom_of_charset(c.charset), c.bom) << c.charset;

    EXPECT_EQ(bom_for_save(BOM_UTF16LE, "utf-16le"), BOM_UTF16LE);
    EXPECT_EQ(bom_for_save(BOM_UTF16LE, "UTF-16BE"), BOM_NONE);
    EXPECT_EQ(bom_for_save(BOM_UTF16LE, "UTF-8"), BOM_NONE) << "another set with a mark";
    EXPECT_EQ(bom_for_save(BOM_UTF8, nullptr), BOM_NONE);
    EXPECT_EQ(bom_bytes(BOM_UTF32BE), std::string("\0\0\xFE\xFF", 4));
    EXPECT_EQ(bom_bytes(BOM_NONE), "");
    EXPECT_EQ(bom_charset(42), nullptr);
}

// Valid text reads as the converter reads it; units count a surrogate pair as two.
TEST(Bom, WideTextReadsAsTheConverterReadsIt) {
    const std::string text = "a\n\u00e9\u20ac\U0001F600\uFFFE\U0010FFFF";
    struct Case {
        const char *charset;
        char bom;
        gsize units;
    } cases[] = {
        {"UTF-16LE", BOM_UTF16LE, 9},
        {"UTF-16BE", BOM_UTF16BE, 9},
        {"UTF-32LE", BOM_UTF32LE, 7},
        {"UTF-32BE", BOM_UTF32BE, 7},
    };
    for (const Case &c : cases) {
        gsize len = 0;
        GCharPtr wide(g_convert(text.data(), gssize(text.size()), c.charset, "UTF-8", nullptr, &len,
                                nullptr));
        ASSERT_TRUE(wide) << c.charset;
        std::string out = "kept ";
        gsize units = 0;
        EXPECT_EQ(bom_wide_to_utf8(wide.get(), len, c.bom, out, &units), 0u) << c.charset;
        EXPECT_EQ(out, "kept " + text) << c.charset;
        EXPECT_EQ(units, c.units) << c.charset;
    }
}

} // namespace
