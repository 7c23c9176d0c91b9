// SPDX-License-Identifier: GPL-2.0-or-later
// Real sentences in the sets of each locale's row and in the sets its languages are found in
// outside it, opened in that locale (in a forked child, since the locale is fixed once per
// process) and saved back without an edit.
#include "base/gptr.h"
#include "file/charset.h"
#include "file/docio.h"
#include "support/locale_child.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

std::string written_in(const char *text, const char *set) {
    gsize len = 0;
    GCharPtr out(charset_from_utf8(text, strlen(text), set, &len, nullptr));
    return out ? std::string(out.get(), len) : "cannot write";
}

struct Reading {
    const char *lang;     // LANG of the child; its set is UTF-8 unless charset says otherwise
    const char *written;  // the set the sentence is written in
    const char *sentence; // what it must read as
    const char *read_as;  // the set the open takes
    const char *charset = "UTF-8";
};

// The sentence written in its set, opened with the set detected in the reading's locale: the
// set it is read in when the text and a save without an edit come back exactly, else what
// went wrong. With rule, also whether detection alone named the same set.
std::string open_and_save(const Reading &r, bool rule) {
    return run_in_locale({nullptr, r.lang, r.charset}, [&] {
        std::string bytes = written_in(r.sentence, r.written);
        DocioText doc;
        if (!docio_decode(bytes, DocioFormat(), "/x/t.txt", doc, nullptr))
            return std::string("not read");
        if (doc.text != r.sentence)
            return doc.format.charset + " reads " + doc.text;
        std::string saved;
        if (!docio_encode(doc.text, doc.format, saved, nullptr) || saved != bytes)
            return doc.format.charset + " does not save the same bytes";
        if (rule && doc.format.charset != detect_charset(bytes.c_str()))
            return doc.format.charset + " is not the rule's " + detect_charset(bytes.c_str());
        return doc.format.charset;
    });
}

TEST(OpenInLocale, SentencesReadInTheirLocale) {
    const char *ja = "今日は天気がいいので、公園を散歩しました。\n明日も晴れるそうです。\n";
    const Reading cases[] = {
        {"pl_PL.UTF-8", "ISO-8859-2",
         "Wczoraj wieczorem sąsiad przyniósł nam świeże jabłka z ogrodu.", "ISO-8859-2"},
        {"pl_PL.UTF-8", "CP1250", "Zimą często jeździmy na narty do Zakopanego.", "CP1250"},
        // No byte 0x80-0x9F: ISO-8859-2 reads "ą" as "š", a letter Polish does not use.
        {"pl_PL.UTF-8", "CP1250", "Ładna pogoda, więc idę z psem nad jezioro w wolną sobotę.",
         "CP1250"},
        {"cs_CZ.UTF-8", "ISO-8859-2", "Včera večer nám soused přinesl čerstvá jablka ze zahrady.",
         "ISO-8859-2"},
        {"cs_CZ.UTF-8", "CP1250", "Příští týden začíná škola a děti se už moc těší.", "CP1250"},
        {"hu_HU.UTF-8", "ISO-8859-2",
         "Tegnap este a szomszéd friss almát hozott nekünk a kertből, és tűzifát is.",
         "ISO-8859-2"},
        {"hu_HU.UTF-8", "CP1250",
         "A tanító azt mondta: „Holnap dolgozatot írunk”, és mindenki elsápadt.", "CP1250"},
        // These bytes are the same in both sets: the row's first is taken.
        {"hu_HU.UTF-8", "CP1250",
         "Az őszi szünetben a gyerekek a nagyszüleikhez utaznak, és diót gyűjtenek.", "ISO-8859-2"},
        {"el_GR.UTF-8", "ISO-8859-7", "Άνοιξε το παράθυρο, γιατί έκανε πολλή ζέστη στο δωμάτιο.",
         "ISO-8859-7"},
        {"el_GR.UTF-8", "CP1253", "Άλλη μια φορά ο Άρης ξέχασε τα κλειδιά του στο γραφείο.",
         "CP1253"},
        {"vi_VN.UTF-8", "CP1258",
         "Hôm nay trời đẹp, chúng tôi đi dạo quanh hồ với những người bạn cũ.", "CP1258"},
        {"vi_VN.UTF-8", "CP1258", "Tôi yêu tiếng Việt.", "CP1258"},
        {"he_IL.UTF-8", "CP1255", "בשנת תשפ״ד נפתח בית־הספר החדש בתל־אביב, והתלמידים שמחו מאוד.",
         "CP1255"},
        {"ar_EG.UTF-8", "CP1256", "ذهبنا إلى السوق صباحا واشترينا الخبز والفاكهة الطازجة.",
         "CP1256"},
        {"th_TH.UTF-8", "TIS-620", "วันนี้อากาศดีมาก เราจึงไปเดินเล่นที่สวนสาธารณะ", "TIS-620"},
        {"th_TH.UTF-8", "ISO-8859-11", "ราคา\u00A0100\u00A0บาท ต่อคน", "CP874"},
        // BIG5 cannot read the Cantonese characters.
        {"zh_HK.UTF-8", "BIG5-HKSCS", "佢哋今日去咗街市買嘢，啲菜好平。", "BIG5-HKSCS"},
        {"lt_LT.UTF-8", "ISO-8859-4", "Vakar vakare kaimynas atnešė mums šviežių obuolių iš sodo.",
         "ISO-8859-4"},
        {"lt_LT.UTF-8", "ISO-8859-13", "Šiandien mokykloje vaikai mokėsi rašyti ir skaičiuoti.",
         "ISO-8859-13"},
        {"ja_JP.UTF-8", "UTF-16LE", ja, "UTF-16LE"},
        {"ja_JP.UTF-8", "UTF-16BE", ja, "UTF-16BE"},
        {"de_DE.UTF-8", "UTF-16LE", "Größere Äpfel schmecken süß.\n", "UTF-16LE"},
        // Wide text read whole, past the zero bytes of every unit.
        {"ja_JP.UTF-8", "UTF-32LE", ja, "UTF-32LE"},
        {"ja_JP.UTF-8", "UTF-32BE", ja, "UTF-32BE"},
        {"de_DE.UTF-8", "UTF-32LE", "Größere Äpfel schmecken süß.\n", "UTF-32LE"},
        // Sets that no row holds.
        {"ru_RU.UTF-8", "IBM866", "Вчера вечером сосед принёс нам свежие яблоки из своего сада.",
         "IBM866"},
        {"ru_RU.UTF-8", "MAC-CYRILLIC",
         "Широкая электрификация южных губерний даст мощный толчок подъёму хозяйства.",
         "MAC-CYRILLIC"},
        {"uk_UA.UTF-8", "CP1125", "Чуєш їх, доцю, га? Кумедна ж ти, прощайся без ґольфів!",
         "CP1125"},
        {"pl_PL.UTF-8", "IBM852", "Wczoraj wieczorem sąsiad przyniósł nam świeże jabłka z ogrodu.",
         "IBM852"},
        {"cs_CZ.UTF-8", "MAC-CENTRALEUROPE", "Příští týden začíná škola a děti se už moc těší.",
         "MAC-CENTRALEUROPE"},
        {"fr_FR.UTF-8", "CP850", "À la fin de l'été, nous irons à la plage près de Nîmes.",
         "CP850"},
        // CP850 reads these bytes as CP437 does; German DOS used CP437 first.
        {"de_DE.UTF-8", "CP437", "Größere Äpfel schmecken süß, sagt die Verkäuferin.", "CP437"},
        {"de_DE.UTF-8", "MACINTOSH", "Größere Äpfel schmecken süß, sagt die Verkäuferin.",
         "MACINTOSH"},
        {"pt_PT.UTF-8", "CP860", "A informação não está disponível na página até amanhã.", "CP860"},
        {"el_GR.UTF-8", "CP737", "Άνοιξε το παράθυρο, γιατί έκανε πολλή ζέστη στο δωμάτιο.",
         "CP737"},
        {"el_GR.UTF-8", "CP869", "Άνοιξε το παράθυρο, γιατί έκανε πολλή ζέστη στο δωμάτιο.",
         "CP869"},
        // Serbian is written in both scripts; its row holds the Latin sets.
        {"sr_RS.UTF-8", "CP1251", "Јуче увече нам је комшија донео свеже јабуке из своје баште.",
         "CP1251"},
        {"sr_RS.UTF-8", "ISO-8859-5",
         "Јуче увече нам је комшија донео свеже јабуке из своје баште.", "ISO-8859-5"},
        {"kk_KZ.UTF-8", "PT154", "Бүгін ауа райы өте жақсы, біз саябаққа серуендеуге бардық.",
         "PT154"},
        {"kk_KZ.UTF-8", "RK1048", "Бүгін ауа райы өте жақсы, біз саябаққа серуендеуге бардық.",
         "RK1048"},
        {"tr_TR.UTF-8", "CP857", "Pijamalı hasta yağız şoföre çabucak güvendi.", "CP857"},
        {"zh_CN.UTF-8", "HZ-GB-2312", "我们今天去公园散步，天气很好。\nLinux 内核 2.6 版本",
         "HZ-GB-2312"},
        // ISO-8859-1 by where ½ ¼ ¾ stand, though the rule names ISO-8859-15.
        {"en_US.UTF-8", "ISO-8859-1", "Add 1½ cups of flour and ¼ cup of milk.", "ISO-8859-1"},
        {"en_US.UTF-8", "ISO-8859-1", "Add 1½ cups of flour, ¾ cup of sugar; it costs 3 ¤.",
         "ISO-8859-1"},
        // The locale's own set gives way where it reads control characters.
        {"de_DE", "CP1252", "„Größere Äpfel“ – sagt sie.", "CP1252", "ISO-8859-1"},
    };
    for (const Reading &r : cases)
        EXPECT_EQ(open_and_save(r, false), r.read_as) << r.written << " in " << r.lang;
}

// Where the rule already reads the file right, the check keeps its answer.
TEST(OpenInLocale, TheRulesRightAnswerKept) {
    const Reading cases[] = {
        {"fr_FR.UTF-8", "ISO-8859-15",
         "Le cœur déçu mais l'âme plutôt naïve, elle paie 5 € son café.", "ISO-8859-15"},
        {"fr_FR.UTF-8", "CP1252", "« Déjà vu », dit-elle — c’était l’été dernier…", "CP1252"},
        {"en_US.UTF-8", "ISO-8859-1", "Señor Muñoz ordered a piña colada at the café.",
         "ISO-8859-15"},
        {"de_DE", "ISO-8859-1", "Größere Äpfel schmecken süß, sagt die Verkäuferin.", "ISO-8859-1",
         "ISO-8859-1"},
        // The locale's own set, though another of its row names ¤ and ½ otherwise.
        {"fr_FR", "ISO-8859-1", "Le café ¤ crème coûte ½ euro.", "ISO-8859-1", "ISO-8859-1"},
        {"fr_FR.UTF-8", "ISO-8859-15", "L'œuvre de sa vie : un cœur en Œuf, pour 5 €.",
         "ISO-8859-15"},
        // Without "ű" the row's second set reads Hungarian as well as the first.
        {"hu_HU.UTF-8", "ISO-8859-2",
         "Az őszi szünetben a gyerekek a nagyszüleikhez utaznak, és szőlőt szüretelnek.",
         "ISO-8859-16"},
        {"ru_RU.UTF-8", "KOI8-R", "Вчера вечером сосед принёс нам свежие яблоки из своего сада.",
         "KOI8-R"},
        {"ru_RU.UTF-8", "CP1251",
         "Широкая электрификация южных губерний даст мощный толчок подъёму хозяйства.", "CP1251"},
        {"uk_UA.UTF-8", "KOI8-U", "Чуєш їх, доцю, га? Кумедна ж ти, прощайся без ґольфів!",
         "KOI8-U"},
        {"bg_BG.UTF-8", "ISO-8859-5",
         "Жълтата дюля беше щастлива, че пухът, който цъфна, замръзна като гьон.", "ISO-8859-5"},
        {"ja_JP.UTF-8", "EUC-JP", "日本語の文章を書いています。", "EUC-JP"},
        {"ja_JP.UTF-8", "CP932", "日本語の文章を書いています。", "CP932"},
        {"ja_JP.UTF-8", "ISO-2022-JP", "日本語の文章を書いています。", "ISO-2022-JP"},
        {"zh_CN.UTF-8", "GB2312", "我们今天去公园散步，天气很好。", "GB2312"},
        {"zh_CN.UTF-8", "GB18030", "我们今天去公园散步 😀", "GB18030"},
        {"zh_TW.UTF-8", "BIG5", "這是一個簡單的中文句子。", "BIG5"},
        {"ko_KR.UTF-8", "EUC-KR", "한국어 문장을 쓰고 있습니다.", "EUC-KR"},
        {"ko_KR.UTF-8", "CP949", "똠방각하는 한국어 문장입니다.", "CP949"},
        {"vi_VN.UTF-8", "VISCII", "Tiếng Việt của người Việt.", "VISCII"},
    };
    for (const Reading &r : cases)
        EXPECT_EQ(open_and_save(r, true), r.read_as) << r.written << " in " << r.lang;
}

// A set chosen by hand is used as given; what it cannot read falls back to the locale's row
// before ISO-8859-1, and is then no longer forced.
TEST(OpenInLocale, ChosenSetsAndTheFallback) {
    struct Case {
        const char *lang;
        std::string bytes;
        const char *chosen;
        const char *text;
        const char *read_as;
        bool forced;
    } cases[] = {
        {"pl_PL.UTF-8", "\xB6wie\xBF\x65", "ISO-8859-16", "¶wieże", "ISO-8859-16", true},
        {"pl_PL.UTF-8", "\xB6wie\xBF\x65", "UTF-8", "świeże", "ISO-8859-2", false},
        {"he_IL.UTF-8", "\xFA\xF9\xF4\xD8\xE3", "UTF-8", "תשפ״ד", "CP1255", false},
        {"en_US.UTF-8", "caf\xE9", "UTF-8", "café", "ISO-8859-1", false},
    };
    for (const Case &c : cases) {
        std::string got = run_in_locale({nullptr, c.lang}, [&] {
            DocioFormat wanted;
            wanted.charset = c.chosen;
            wanted.forced = true;
            DocioText doc;
            if (!docio_decode(c.bytes, wanted, "/x/t.txt", doc, nullptr))
                return std::string("not read");
            return doc.format.charset + (doc.format.forced ? " forced: " : ": ") + doc.text;
        });
        EXPECT_EQ(got, std::string(c.read_as) + (c.forced ? " forced: " : ": ") + c.text)
            << c.chosen << " in " << c.lang;
    }
}

// A byte that the rule's set cannot read, past the part the check reads, still finds the set
// of the row that reads it.
TEST(OpenInLocale, FallbackPastTheSample) {
    std::string got = run_in_locale({nullptr, "th_TH.UTF-8"}, [] {
        std::string text;
        while (text.size() < (1u << 20))
            text += "วันนี้อากาศดีมาก เราจึงไปเดินเล่นที่สวนสาธารณะ\n";
        text += "ราคา\u00A0100\u00A0บาท\n";
        std::string bytes = written_in(text.c_str(), "ISO-8859-11");
        DocioText doc;
        if (!docio_decode(bytes, DocioFormat(), "/x/t.txt", doc, nullptr))
            return std::string("not read");
        return doc.format.charset + (doc.text == text ? "" : " misreads it");
    });
    EXPECT_EQ(got, "CP874");
}

} // namespace
