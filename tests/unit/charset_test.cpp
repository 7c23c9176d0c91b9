// SPDX-License-Identifier: GPL-2.0-or-later
// Locale-keyed character-set rows and detection. The encoding code and GLib's locale set are
// fixed once per process, so every case runs in a forked child with its own environment.
#include "file/charset.h"

#include "base/gptr.h"
#include "support/locale_child.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

using Locale = ChildLocale;

// The case's answer comes back from the child as a string, because whatever fn writes to captured
// variables stays in the child's copy of memory. That is why numbers pass through std::to_string
// and the EXPECT lines stand outside the lambdas.
std::string in_locale(const Locale &locale, const std::function<std::string()> &fn) {
    return run_in_locale(locale, fn);
}

// The text ends at its first NUL here, so rows with zero bytes cannot go through this helper. Call
// it inside in_locale, since the answer depends on the environment of the process.
std::string detect(const std::string &bytes) {
    return detect_charset(bytes.c_str());
}

TEST(EncodingCode, FromLocaleVariables) {
    // The locale starts with LC_ALL, then LANG; null leaves a variable unset. A set LC_ALL hides
    // LANG even when it is empty or names nothing known: {"", "ru_RU"} and {"r", "ru_RU"} give 0,
    // although ru_RU in LANG alone gives 4. Letter case counts, so ZH_CN gives 0 where zh_CN.UTF-8
    // gives 11, and a bare language such as "ko" is enough for 15.
    struct Case {
        Locale locale;
        gint code;
    } cases[] = {
        {{nullptr, "zh_SG.UTF-8"}, 0},
        {{nullptr, "sr_RS"}, 1},
        {{nullptr, "kab_DZ"}, 18},
        {{nullptr, "ZH_CN"}, 0},
        {{nullptr, "zh_CN.UTF-8"}, 11},
        {{nullptr, "zh_HK"}, 13},
        {{nullptr, "uk_UA"}, 5},
        {{nullptr, "C.UTF-8"}, 0},
        {{nullptr, nullptr}, 0},
        {{"", "ru_RU"}, 0},
        {{"r", "ru_RU"}, 0},
        {{"ja_JP", "ru_RU"}, 14},
        {{"ko", nullptr}, 15},
    };
    for (const Case &c : cases) {
        std::string got = in_locale(c.locale, [] { return std::to_string(get_encoding_code()); });
        EXPECT_EQ(got, std::to_string(c.code))
            << "LC_ALL=" << (c.locale.lc_all ? c.locale.lc_all : "(unset)")
            << " LANG=" << (c.locale.lang ? c.locale.lang : "(unset)");
    }
}

TEST(EncodingCode, FixedForTheProcess) {
    std::string got = in_locale({nullptr, "ru_RU"}, [] {
        // This first call has to come before setenv, as it is the one that fixes the code. If the
        // second call read the environment again, ja_JP would give 14 and the result would be "4
        // 14".
        gint first = get_encoding_code();
        setenv("LANG", "ja_JP", 1);
        return std::to_string(first) + " " + std::to_string(get_encoding_code());
    });
    EXPECT_EQ(got, "4 4");
}

// Every name of the rows must be one the conversion library knows.
TEST(EncodingItems, EveryNameConverts) {
    // The code is passed in directly, so all rows are walked in one process, without a child for
    // each locale.
    for (gint code = 0; code < CHARSET_CODE_COUNT; code++) {
        const gchar *const *row = get_encoding_items(code);
        // A row is read as three slots, and a null slot is one without a name, which is skipped
        // and not counted as a failure.
        for (int slot = 0; slot < 3; slot++) {
            if (!row[slot])
                continue;
            // g_convert returns null when it knows no conversion from the named set. The input is
            // four plain letters, so that a failure speaks about the name and not about the text.
            GCharPtr out(g_convert("TEST", 4, "UTF-8", row[slot], nullptr, nullptr, nullptr));
            EXPECT_TRUE(out) << row[slot];
        }
    }
}

// Byte patterns that steer each rule, in the locale whose row they belong to.
TEST(DetectCharset, BytePatterns) {
    const Locale utf8{nullptr, "en_US.UTF-8"}, latin1{nullptr, "en_US", "ISO-8859-1"};
    const Locale ru{nullptr, "ru_RU.UTF-8"}, ja{nullptr, "ja_JP.UTF-8"}, ko{nullptr, "ko_KR"};
    const Locale zh{nullptr, "zh_CN.UTF-8"}, eo{nullptr, "eo.UTF-8"}, vi{nullptr, "vi_VN"};
    // Neighbouring rows often differ in one byte, to land on either side of a rule. In ru, D0 D1
    // gives ISO-8859-5, and a further 85 turns it into KOI8-R. ESC $ B gives ISO-2022-JP even in a
    // Latin-1 locale, yet the same escape followed by C3 A9 gives UTF-8. Plain ASCII and
    // unfinished escapes fall back to the locale's set. In a new row, split the literal after a
    // hex escape if a hex digit follows, or the escape swallows it.
    struct Case {
        Locale locale;
        std::string bytes;
        const char *want;
    } cases[] = {
        {utf8, "", "UTF-8"},
        {latin1, "", "ISO-8859-1"},
        {latin1, "plain ascii", "ISO-8859-1"},
        {utf8, "caf\xC3\xA9", "UTF-8"},
        {utf8, "\x1B$Babc", "ISO-2022-JP"},
        {latin1, "\x1B$@abc", "ISO-2022-JP"},
        {utf8, "\x1B$Bab \xC3\xA9", "UTF-8"},
        {latin1, "\x1B$(E \x1B$A", "ISO-8859-1"},
        {utf8, "\x1B$B \x1B$(E \x1B$A", "ISO-2022-JP"},
        {utf8, "\x1B$A", "ISO-2022-JP-2"},
        {utf8, "\x1B$(D", "ISO-2022-JP-2"},
        {utf8, "\x1B$)C", "ISO-2022-KR"},
        {latin1, "\x1B(B\x1B", "ISO-8859-1"},
        {ru, "\xD0\xD1", "ISO-8859-5"},
        {ru, "\xD0\xD1\x85", "KOI8-R"},
        {ru, "\xE0\xE1\xC0", "CP1251"},
        {{nullptr, "uk_UA"}, "\xC0\xC1", "KOI8-U"},
        {{nullptr, "tg_TJ"}, "\xC0\xC1", "KOI8-T"},
        {utf8, "caf\xE9", "ISO-8859-15"},
        {utf8, "\x93quoted\x94", "CP1252"},
        {latin1, "caf\xE9", "ISO-8859-1"},
        {latin1, "\x93quoted\x94", "ISO-8859-1"},
        {eo, "\xE9", "ISO-8859-3"},
        {eo, "\x93", "ISO-8859-3"},
        {{nullptr, "ar_EG.UTF-8"}, "\xC7", "ISO-8859-6"},
        {{nullptr, "ar_EG.UTF-8"}, "\x81", "CP1256"},
        {ja, "abc\xB1", "CP932"},
        {ja, "\xB1\xFD", "EUC-JP"},
        {ja, "\xB1\xB1", "EUC-JP"},
        {ja, "\x8E\xE0", "CP932"},
        {ja, "\x8F\xFE", "EUC-JP"},
        {ja, "\xF0", "EUC-JP"},
        {ko, "\xB0\xA1", "EUC-KR"},
        {ko, "\x84\x41", "CP949"},
        {ko, "\xC8\x41", "CP1361"},
        {ko, "\x82", "CP949"},
        {ko, "\x84\x5B", "CP1361"},
        {ko, "\xD4\x41\x84\x5B", "CP949"},
        {ko, "\x84\x41\xD4\x41", "CP949"},
        {ko, "\xB0\x52", "CP949"},
        {zh, "\xD6\xD0", "GB2312"},
        {zh, "\x81\x40", "GB18030"},
        {zh, "\x94\x39", "GB18030"},
        {zh, "\xB3\x6F", "BIG5"},
        {zh, "\xFA\x80", "GB18030"},
        {zh, "\xD6", "GB2312"},
        {vi, "\xE9", "VISCII"},
        {{nullptr, "th_TH"}, "\xE9", "TIS-620"},
        {{nullptr, "ka_GE"}, "\xE9", "GEORGIAN-PS"},
    };
    for (const Case &c : cases) {
        std::string bytes = c.bytes;
        // The std::string on the left makes this a comparison of contents, not of pointers. The
        // message streams lang without a null test, so each row here needs a LANG.
        EXPECT_EQ(in_locale(c.locale, [&] { return detect(bytes); }), c.want)
            << "LANG=" << c.locale.lang << " bytes=" << g_strescape(c.bytes.c_str(), nullptr);
    }
}

// Ordinary sentences written in the legacy sets, detected in the matching locale and read
// back to the same text through the detected set.
TEST(DetectCharset, SentencesInLegacySets) {
    // The wanted name may differ from the set used for writing: the SHIFT_JIS sentence is reported
    // as CP932. Several pairs share a locale and nearly the same sentence, and are told apart by a
    // character that the ISO set lacks. The Greek one ends in a full stop for ISO-8859-7 and in an
    // ellipsis for CP1253, where it is the byte 85, a control code in the ISO-8859 sets.
    struct Case {
        Locale locale;
        const char *set; // the sentence is written in this set
        const char *sentence;
        const char *want;
    } cases[] = {
        {{nullptr, "ru_RU.KOI8-R", "KOI8-R"},
         "KOI8-R",
         "Съешь же ещё этих мягких французских булок, да выпей чаю.",
         "KOI8-R"},
        {{nullptr, "uk_UA.KOI8-U", "KOI8-U"},
         "KOI8-U",
         "Чуєш їх, доцю, га? Кумедна ж ти, прощайся без ґольфів!",
         "KOI8-U"},
        {{nullptr, "ru_RU.CP1251", "CP1251"},
         "CP1251",
         "Широкая электрификация южных губерний даст мощный толчок подъёму сельского хозяйства.",
         "CP1251"},
        {{nullptr, "bg_BG.ISO-8859-5", "ISO-8859-5"},
         "ISO-8859-5",
         "Жълтата дюля беше щастлива, че пухът, който цъфна, замръзна като гьон.",
         "ISO-8859-5"},
        {{nullptr, "ja_JP.eucJP", "EUC-JP"}, "EUC-JP", "日本語の文章を書いています。", "EUC-JP"},
        {{nullptr, "ja_JP.SJIS", "SHIFT_JIS"},
         "SHIFT_JIS",
         "日本語の文章を書いています。",
         "CP932"},
        {{nullptr, "ja_JP.UTF-8"}, "ISO-2022-JP", "日本語の文章を書いています。", "ISO-2022-JP"},
        {{nullptr, "zh_CN.GB2312", "GB2312"}, "GB2312", "我们今天去公园散步，天气很好。", "GB2312"},
        {{nullptr, "zh_CN.GB18030", "GB18030"}, "GB18030", "我们今天去公园散步 😀", "GB18030"},
        {{nullptr, "zh_TW.BIG5", "BIG5"}, "BIG5", "這是一個簡單的中文句子。", "BIG5"},
        {{nullptr, "zh_CN.UTF-8"}, "BIG5", "這是一個簡單的中文句子。", "BIG5"},
        {{nullptr, "ko_KR.EUC-KR", "EUC-KR"}, "EUC-KR", "한국어 문장을 쓰고 있습니다.", "EUC-KR"},
        {{nullptr, "ko_KR.CP949", "CP949"}, "CP949", "똠방각하는 한국어 문장입니다.", "CP949"},
        {{nullptr, "fr_FR.UTF-8"},
         "ISO-8859-15",
         "Le cœur déçu mais l'âme plutôt naïve, 5 €.",
         "ISO-8859-15"},
        {{nullptr, "fr_FR.UTF-8"}, "CP1252", "« Déjà vu » — dit-elle… à l'été.", "CP1252"},
        {{nullptr, "de_DE", "ISO-8859-1"},
         "ISO-8859-1",
         "Größere Äpfel schmecken süß.",
         "ISO-8859-1"},
        {{nullptr, "pl_PL.UTF-8"}, "ISO-8859-16", "Zażółć gęślą jaźń.", "ISO-8859-16"},
        {{nullptr, "pl_PL.UTF-8"}, "CP1250", "Pchnąć w tę łódź jeża lub ośm skrzyń fig.", "CP1250"},
        {{nullptr, "pl_PL.ISO-8859-2", "ISO-8859-2"},
         "ISO-8859-2",
         "Zażółć gęślą jaźń.",
         "ISO-8859-2"},
        {{nullptr, "eo.UTF-8"}, "ISO-8859-3", "Eĥoŝanĝo ĉiuĵaŭde.", "ISO-8859-3"},
        {{nullptr, "lt_LT.UTF-8"},
         "ISO-8859-13",
         "Įlinkdama fechtuotojo špaga sublykčiojusi.",
         "ISO-8859-13"},
        {{nullptr, "lt_LT.UTF-8"}, "CP1257", "Įlinkdama špaga „sublykčiojusi“.", "CP1257"},
        {{nullptr, "ar_EG.UTF-8"}, "ISO-8859-6", "نص عربي بسيط", "ISO-8859-6"},
        {{nullptr, "fa_IR.UTF-8"}, "CP1256", "گفتگو به عربي", "CP1256"},
        {{nullptr, "el_GR.UTF-8"},
         "ISO-8859-7",
         "Ξεσκεπάζω την ψυχοφθόρα βδελυγμία.",
         "ISO-8859-7"},
        {{nullptr, "el_GR.UTF-8"}, "CP1253", "Ξεσκεπάζω την ψυχοφθόρα βδελυγμία…", "CP1253"},
        {{nullptr, "he_IL.UTF-8"}, "ISO-8859-8", "דג סקרן שט בים מאוכזב", "ISO-8859-8"},
        {{nullptr, "he_IL.UTF-8"}, "CP1255", "דג סקרן שט בים מאוכזב…", "CP1255"},
        {{nullptr, "tr_TR.UTF-8"},
         "ISO-8859-9",
         "Pijamalı hasta yağız şoföre çabucak güvendi.",
         "ISO-8859-9"},
        {{nullptr, "tr_TR.UTF-8"}, "CP1254", "Pijamalı hasta yağız şoföre… güvendi.", "CP1254"},
    };
    for (const Case &c : cases) {
        std::string got = in_locale(c.locale, [&] {
            gsize len = 0;
            // The length -1 reads the UTF-8 literal up to its NUL. The result is null if the set
            // lacks one of the characters, so a sentence may use nothing outside its own set.
            GCharPtr bytes(g_convert(c.sentence, -1, c.set, "UTF-8", nullptr, &len, nullptr));
            // A failure inside the child is returned as a text that matches no wanted name, so the
            // EXPECT_EQ in the parent fails and shows the reason.
            if (!bytes)
                return std::string("cannot write the sentence");
            // Detection relies on the NUL that g_convert puts after its output, while the way back
            // uses the length it reported.
            const gchar *found = detect_charset(bytes.get());
            // Converting back through the detected set, not through c.set, also catches a wanted
            // name that would garble the sentence.
            GCharPtr back(
                g_convert(bytes.get(), gssize(len), "UTF-8", found, nullptr, nullptr, nullptr));
            if (!back || std::string(back.get()) != c.sentence)
                return std::string(found) + " does not read it back";
            return std::string(found);
        });
        EXPECT_EQ(got, c.want) << c.set << " in LANG=" << c.locale.lang;
    }
}

TEST(CharsetIsForced, AgainstTheLocalesList) {
    // The value 1 marks a set outside those the locale accepts: EUC-JP under en_US.UTF-8, but not
    // cp1252 or iso-8859-15. The lower-case "utf-8" and "euc-jp" give 0, so letter case does not
    // matter in the name.
    struct Case {
        Locale locale;
        const char *name;
        gint forced;
    } cases[] = {
        {{nullptr, "en_US.UTF-8"}, "utf-8", 0},      {{nullptr, "en_US.UTF-8"}, "cp1252", 0},
        {{nullptr, "en_US.UTF-8"}, "EUC-JP", 1},     {{nullptr, "en_US.UTF-8"}, "iso-8859-15", 0},
        {{nullptr, "ja_JP", "EUC-JP"}, "euc-jp", 0}, {{nullptr, "ja_JP", "EUC-JP"}, "KOI8-R", 1},
        {{nullptr, "vi_VN.UTF-8"}, "viscii", 0},     {{nullptr, "en_US", "ISO-8859-1"}, "UTF-8", 0},
    };
    for (const Case &c : cases) {
        std::string got =
            in_locale(c.locale, [&] { return std::to_string(charset_is_forced(c.name)); });
        EXPECT_EQ(got, std::to_string(c.forced)) << c.name << " in LANG=" << c.locale.lang;
    }
}

// The validator must judge exactly as GLib does, on the forms that trip validators up.
TEST(Utf8Valid, AgreesWithGLib) {
    // Among the forms are overlong ones (C0 80 for U+0000), a surrogate (ED A0 80 is U+D800), and
    // values on both sides of the last code point (F4 8F BF BF is U+10FFFF, F4 90 80 80 one
    // beyond). The ASCII runs put a character at offset 8 or across offset 16, where a check that
    // skips ASCII in blocks must stop in time.
    const char *cases[] = {
        "",
        "ascii only text",
        "\xC3\xA9",
        "\xC0\x80",
        "\xC1\xBF",
        "\xC2\x80",
        "\xE0\x80\x80",
        "\xE0\xA0\x80",
        "\xED\x9F\xBF",
        "\xED\xA0\x80",
        "\xEF\xBF\xBF",
        "\xF0\x8F\xBF\xBF",
        "\xF0\x90\x80\x80",
        "\xF4\x8F\xBF\xBF",
        "\xF4\x90\x80\x80",
        "\xF5\x80\x80\x80",
        "\xFF",
        "\x80",
        "\xC3",
        "abcdefgh\xC3",
        "abcdefghijklmno\xE2\x82",
        "12345678\xE2\x82\xAC tail",
        "\xE2\x82\xAC",
    };
    // GLib supplies the expected verdict, so a new form needs no answer written beside it.
    for (const char *c : cases)
        EXPECT_EQ(charset_utf8_valid(c), g_utf8_validate(c, -1, nullptr))
            << g_strescape(c, nullptr);
}

// A large text is checked in parts side by side; a fault at or next to any place the text may
// be cut (a half, a third or a quarter of it) is found as in a text checked in one piece.
TEST(CharsetUtf8Valid, LargeTextFaultsAtPartEdges) {
    std::string base;
    // One round adds 12 bytes, so the loop ends at exactly 12582912 bytes. The half and the
    // quarters fall between rounds, one third falls before the 3-byte character, and two thirds
    // falls inside the 4-byte one.
    while (base.size() < (gsize(12) << 20))
        base += "ab\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 "; // 1, 2, 3 and 4 bytes
    // If the unspoiled text were refused, the comparisons below would say nothing about the
    // faults, so the test stops here.
    ASSERT_TRUE(charset_utf8_valid(base.c_str()));
    const std::string faults[] = {"\xFF", "\x80", "\xE2\x82", "\xC3", "\xED\xA0\x80"};
    const gsize len = base.size();
    // Five edges, nine offsets around each and five faults make 225 texts.
    for (gsize edge : {len / 2, len / 3, 2 * len / 3, len / 4, 3 * len / 4})
        for (gsize at = edge - 4; at <= edge + 4; at++)
            for (const std::string &fault : faults) {
                std::string text = base;
                // As many bytes are replaced as are written, so the length and the places of the
                // cuts stay the same.
                text.replace(at, fault.size(), fault);
                // The text is not simply expected to be invalid, because some replacements leave
                // it valid: 80 written over the 82 of E2 82 AC gives E2 80 AC, which is another
                // character.
                EXPECT_EQ(bool(charset_utf8_valid(text.c_str())),
                          bool(g_utf8_validate(text.c_str(), -1, nullptr)))
                    << "fault " << g_strescape(fault.c_str(), nullptr) << " at " << at;
            }
}

// Whether a large ASCII text is UTF-8 depends on its one other character, wherever it stands.
TEST(DetectCharset, LargeTextWithOneHighCharacter) {
    const std::string ascii(gsize(12) << 20, 'a');
    // Pure ASCII gives back the set passed in, so "UTF-8" in the loop below can come from nothing
    // but the two bytes C3 A9.
    EXPECT_STREQ(charset_detect_with(ascii.c_str(), 0, "ISO-8859-15"), "ISO-8859-15");
    // The last position, size - 2, is the furthest at which the two-byte character still fits
    // without lengthening the text.
    for (gsize at : {gsize(0), ascii.size() / 3, ascii.size() / 2, ascii.size() - 2}) {
        std::string text = ascii;
        text.replace(at, 2, "\xC3\xA9");
        EXPECT_STREQ(charset_detect_with(text.c_str(), 0, "ISO-8859-15"), "UTF-8") << at;
    }
}

TEST(ByteOrderMark, NamesItsSet) {
    // FF FE 00 00 also starts with the UTF-16LE mark, so the longer mark has to win; FF FE 61 00
    // shows the shorter one. Rows with zero bytes give their length, since a std::string built
    // from a bare literal stops at the first NUL. The literal is split before "a" because \xFEa
    // would be read as one escape.
    struct Case {
        std::string bytes;
        const char *charset; // null: none
    } cases[] = {
        {std::string("\xFF\xFE\0\0", 4), "UTF-32LE"},
        {std::string("\0\0\xFE\xFF", 4), "UTF-32BE"},
        {std::string("\xFF\xFE"
                     "a\0",
                     4),
         "UTF-16LE"},
        {"\xFE\xFF", "UTF-16BE"},
        {"\xFF", nullptr},
        {std::string("\0\0\xFE", 3), nullptr},
        {"\xEF\xBB\xBF", nullptr}, // UTF-8's mark stays a character of the text
        {"", nullptr},
    };
    for (const Case &c : cases) {
        const gchar *got = charset_of_byte_order_mark(c.bytes.data(), c.bytes.size());
        // EXPECT_STREQ accepts null on either side: two nulls are equal, and a null differs from
        // any string, the empty one included.
        EXPECT_STREQ(got, c.charset) << c.bytes.size() << " bytes";
    }
}

TEST(CharsetHoldsZeroBytes, WideSetsOnly) {
    for (const char *wide : {"UTF-16", "utf-16le", "UTF-16BE", "UTF-32", "UCS-2", "UCS-4LE"})
        EXPECT_TRUE(charset_holds_zero_bytes(wide)) << wide;
    // ISO-2022-JP and UTF-7 reach far beyond Latin letters but write them without zero bytes, so
    // they belong here. A name no library knows also answers false.
    for (const char *narrow : {"UTF-8", "ISO-8859-1", "CP1251", "SHIFT_JIS", "GB18030",
                               "ISO-2022-JP", "UTF-7", "NO-SUCH-SET"})
        EXPECT_FALSE(charset_holds_zero_bytes(narrow)) << narrow;
}

} // namespace
