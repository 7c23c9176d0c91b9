// SPDX-License-Identifier: GPL-2.0-or-later
// The check after detection: what it finds odd in a text of a locale, which answers it weighs
// and how, and UTF-16 and UTF-32 without a byte order mark.
#include "file/charset_check.h"

#include "base/gptr.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

std::string escaped(const std::string &s) {
    GCharPtr e(g_strescape(s.c_str(), nullptr));
    return e.get();
}

TEST(CharsetCheckJudge, WhatTextOfTheLocaleDoesNotUse) {
    struct Case {
        gint code;
        const char *locale;
        const char *text;
        gsize odd, foreign;
    } cases[] = {
        {1, "pl_PL.UTF-8", "Wczoraj sąsiad przyniósł świeże jabłka.", 0, 0},
        // ISO-8859-2 read as ISO-8859-16: a sign inside a word, a mark before one.
        {1, "pl_PL.UTF-8", "Wczoraj s±siad przyniósł ¶wieże jabłka.", 2, 0},
        {1, "pl_PL.UTF-8", "co¶ ˘e", 2, 0},
        // Letters other languages of the row use, but not Polish; without a language, none.
        {1, "pl_PL.UTF-8", "w wolnš sobotę", 0, 1},
        {1, nullptr, "w wolnš sobotę", 0, 0},
        {1, "cs_CZ.UTF-8", "Včera nám soused přinesl jablka.", 0, 0},
        {1, "cs_CZ.UTF-8", "Vèera nám soused pûinesl jablka.", 2, 0},
        {1, "hu_HU.UTF-8", "tűzifát", 0, 0},
        {1, "pl_PL.UTF-8", "αβγ", 3, 0}, // a script the row does not write
        {8, "el_GR.UTF-8", "Άλλα λόγια, σ’ αγαπώ.", 0, 0},
        {8, "el_GR.UTF-8", "’λλα λόγια", 1, 0}, // the closing quote never opens a word
        {8, "el_GR.UTF-8", "¶λλα λόγια", 1, 0},
        {0, "en_US.UTF-8", "don´t, l·l, 20°C, 5 m², 1½ cups, “quoted” — «so», Vellit®", 0, 0},
        {0, "en_US.UTF-8", "donŽt c½ur", 2, 0},
        {0, "en_US.UTF-8", "\u0093quoted\u0094 5 ¤", 2, 0},
        {0, "en_US.UTF-8", "tab\tand\x01", 1, 0},
        {0, "en_US.UTF-8", "\u0378 \uE000 \uFFFD", 3, 0},
        {4, "ru_RU.UTF-8", "Привет, мир!", 0, 0},
        {4, "ru_RU.UTF-8", "пРИВЕТ", 1, 0},
        {4, "ru_RU.UTF-8", "Прiвет", 1, 0}, // a Cyrillic letter after a Latin one
        {7, "ar_EG.UTF-8", "ذهبنا إلى السوق.", 0, 0},
        {7, "ar_EG.UTF-8", "ذهبàنا", 2, 0},
        {9, "he_IL.UTF-8", "צה״ל, בית־הספר", 0, 0},
        {16, "vi_VN.UTF-8", "Tiếng Việt của người Việt", 0, 0},
        // CP1258 read as VISCII: capitals inside words, syllables of several tones.
        {16, "vi_VN.UTF-8", "cuÒa ngýõÌi ngýỡ", 4, 0},
        {16, "vi_VN.UTF-8", "Tiếng Việt của người Việt ä", 1, 0},
        // The tone stands on the vowel with a circumflex, breve or horn.
        {16, "vi_VN.UTF-8", "người rượu khuyến thuở cửa xoắn khuấy muối", 0, 0},
        {16, "vi_VN.UTF-8", "Tôi yêu tiêìng Viêòt.", 2, 0},
        {11, "zh_CN.UTF-8", "我们今天去公园散步，天气很好★。", 0, 0},
        {14, "ja_JP.UTF-8", "Tシャツを買った。", 0, 0},
        {13, "zh_HK.UTF-8", "蔦抅さら濛刁カ", 3, 0}, // kana in Chinese: Big5 read as GB18030
        {17, "th_TH.UTF-8", "ภาษาไทย", 0, 0},
        {17, "th_TH.UTF-8", "\u0E31ภาษา", 1, 0}, // a mark with no letter to sit on
        // Letters of the Western languages; those of none are odd.
        {0, "de_DE.UTF-8", "Größe, ça va", 0, 1},
        {0, "en_US.UTF-8", "łódź", 2, 1},
        {0, nullptr, "łódź, ça", 2, 0},
        // A Cyrillic letter of another Cyrillic language is foreign, of none odd.
        {4, "ru_RU.UTF-8", "Џривет, ѣ", 1, 1},
        {5, "uk_UA.UTF-8", "Київ, объём", 0, 2},
        // Cyrillic text where the own language writes it though the row does not.
        {1, "sr_RS.UTF-8", "Јуче је комшија донео јабуке.", 0, 0},
        {1, "hr_HR.UTF-8", "Јуче", 4, 0},
        {0, "kk_KZ.UTF-8", "Бүгін ауа райы өте жақсы", 0, 0},
    };
    for (const Case &c : cases) {
        CharsetOddities found = charset_lang_judge(c.text, strlen(c.text), {c.code, c.locale});
        EXPECT_EQ(found.odd, c.odd) << c.text;
        EXPECT_EQ(found.foreign, c.foreign) << c.text;
    }
}

std::string written_in(const char *text, const char *set) {
    gsize len = 0;
    GCharPtr out(g_convert(text, -1, set, "UTF-8", nullptr, &len, nullptr));
    return out ? std::string(out.get(), len) : "cannot write";
}

// The rule may name a set outside the row; UTF-8, the escaped sets and the locale's own set
// keep their answer, the locale's own set within the row while it reads no control characters.
// Where the row reads the bytes badly a set outside it may be taken, HZ only for HZ as it is
// written.
TEST(CharsetCheckChoose, WhichAnswersAreWeighed) {
    const std::string hkscs = written_in("佢哋今日去咗街市買嘢，啲菜好平。", "BIG5-HKSCS");
    const std::string latin2 = written_in("Zażółć gęślą jaźń", "ISO-8859-2");
    const std::string quotes = written_in("„Größere Äpfel“ – sagt sie.", "CP1252");
    const std::string dos = written_in("Wczoraj sąsiad przyniósł nam świeże jabłka.", "IBM852");
    const std::string hz = "~{NRCG=qLlH%9+T0I\"2=#,LlFx:\\:C!#~}";
    const std::string tilde = "cp ~{a,b}.txt ~{ABCD~}/ and more words here";
    struct Case {
        CharsetLocale locale;
        const std::string &bytes;
        const char *detected, *chosen;
    } cases[] = {
        {{13, "zh_HK.UTF-8", "UTF-8"}, hkscs, "GB18030", "BIG5-HKSCS"},
        {{13, "zh_HK.GB18030", "GB18030"}, hkscs, "GB18030", "GB18030"},
        {{1, "pl_PL.UTF-8", "UTF-8"}, latin2, "ISO-8859-16", "ISO-8859-2"},
        {{1, "pl_PL.UTF-8", "UTF-8"}, latin2, "UTF-8", "UTF-8"},
        {{1, "pl_PL.UTF-8", "UTF-8"}, latin2, "ISO-2022-JP", "ISO-2022-JP"},
        {{1, "pl_PL.ISO-8859-16", "ISO-8859-16"}, latin2, "ISO-8859-16", "ISO-8859-16"},
        {{0, "de_DE", "ISO-8859-1"}, quotes, "ISO-8859-1", "CP1252"},
        {{0, "en_US.ISO-8859-2", "ISO-8859-2"}, latin2, "ISO-8859-2", "ISO-8859-2"},
        {{1, "pl_PL.UTF-8", "UTF-8"}, dos, "ISO-8859-16", "IBM852"},
        {{1, "pl_PL.UTF-8", "UTF-8"}, dos, "UTF-8", "UTF-8"},
        {{11, "zh_CN.UTF-8", "UTF-8"}, hz, "UTF-8", "HZ-GB-2312"},
        {{11, "zh_CN.GB18030", "GB18030"}, hz, "GB18030", "HZ-GB-2312"},
        {{11, "zh_CN.UTF-8", "UTF-8"}, tilde, "UTF-8", "UTF-8"},
        {{0, "en_US.UTF-8", "UTF-8"}, hz, "UTF-8", "UTF-8"}, // no Chinese there
    };
    for (const Case &c : cases)
        EXPECT_STREQ(charset_check_choose(c.bytes.data(), c.bytes.size(), c.detected, c.locale),
                     c.chosen)
            << c.detected << " in " << c.locale.value;
}

TEST(CharsetCheckUnmarkedWide, WholeUnitsOfOneOrder) {
    const char *japanese = "今日は天気がいいので、公園を散歩しました。\n明日も晴れるそうです。\n";
    struct Case {
        std::string bytes;
        const char *set; // null: none
    } cases[] = {
        {written_in("Hello, world\n", "UTF-16LE"), "UTF-16LE"},
        {written_in("Hello, world\n", "UTF-16BE"), "UTF-16BE"},
        {written_in(japanese, "UTF-16LE"), "UTF-16LE"},
        {written_in(japanese, "UTF-16BE"), "UTF-16BE"},
        {std::string("a\0b\0", 4), "UTF-16LE"},
        {std::string("abc\0", 4), nullptr},   // a C string and its terminator
        {std::string("a\0b\0c", 5), nullptr}, // an odd count of bytes
        {std::string("a\0\0\0b\0\0\0", 8), "UTF-32LE"},
        {written_in(japanese, "UTF-32LE"), "UTF-32LE"},
        {written_in(japanese, "UTF-32BE"), "UTF-32BE"},
        {written_in("Größe\n", "UTF-32BE"), "UTF-32BE"},
        {std::string("a\0\0\0b\0\0\0c", 9), nullptr},      // no whole units
        {std::string("a\0\0\0\0\0\x11\0", 8), nullptr},    // past U+10FFFF
        {std::string("\x01\0\0\0\x02\0\0\0", 8), nullptr}, // control characters
        {std::string("a\0\n\0b\0\n\0", 8), "UTF-16LE"},    // UTF-16 that reads as U+A0061
        {std::string("\x01\0\x02\0\x03\0", 6), nullptr},
        {written_in("日本語", "UTF-16LE"), nullptr}, // no zero byte says which side
        {"plain text", nullptr},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(charset_check_unmarked_wide(c.bytes.data(), c.bytes.size()), c.set)
            << escaped(c.bytes);
}

} // namespace
