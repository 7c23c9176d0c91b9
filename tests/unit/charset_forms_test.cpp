// SPDX-License-Identifier: GPL-2.0-or-later
// Characters that a set can write in more than one way keep the bytes the file gave them: the
// table holds exactly what the system's converters do, and a document read and saved gets its
// bytes back, an edited one those of the characters left alone.
#include "file/charset_forms.h"

#include "base/gptr.h"
#include "file/charset_forms_table.h"
#include "file/docio.h"

#include <clocale>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <iconv.h>
#include <string>

namespace {

const bool locale_fixed = [] {
    setenv("LC_ALL", "C.UTF-8", 1);
    return setlocale(LC_ALL, "C.UTF-8") != nullptr;
}();

std::string hex(const std::string &bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        char h[4];
        g_snprintf(h, sizeof h, "%02X ", c);
        out += h;
    }
    return out;
}

// The bytes read in set and written back in it, with edit applied to the text between.
std::string saved_again(const std::string &bytes, const char *set,
                        const std::function<void(std::string &)> &edit = nullptr,
                        const char *save_set = nullptr) {
    DocioFormat wanted;
    wanted.charset = set;
    DocioText doc;
    EXPECT_TRUE(docio_decode(bytes, wanted, "test", doc, nullptr));
    EXPECT_EQ(doc.format.charset, set) << "read in the set asked for";
    if (edit)
        edit(doc.text);
    if (save_set)
        doc.format.charset = save_set;
    std::string out;
    EXPECT_TRUE(docio_encode(doc.text, doc.format, out, nullptr));
    return out;
}

// Reads bytes as iconv does: whole, as one character (its UTF-32 value in *c).
enum class Read { ONE, MORE, PART, BAD };

struct Converter {
    iconv_t from, to;
    explicit Converter(const char *set)
        : from(iconv_open("UTF-32LE", set)), to(iconv_open(set, "UTF-32LE")) {}
    ~Converter() {
        iconv_close(from);
        iconv_close(to);
    }
    Read read(const std::string &bytes, guint32 *c) {
        iconv(from, nullptr, nullptr, nullptr, nullptr);
        char *in = const_cast<char *>(bytes.data());
        gsize in_left = bytes.size();
        guint32 out[8];
        char *o = reinterpret_cast<char *>(out);
        gsize o_left = sizeof out;
        if (iconv(from, &in, &in_left, &o, &o_left) == gsize(-1))
            return errno == EINVAL ? Read::PART : Read::BAD;
        iconv(from, nullptr, nullptr, &o, &o_left);
        const gsize n = (sizeof out - o_left) / 4;
        *c = out[0];
        return n == 1 ? Read::ONE : Read::MORE;
    }
    bool write(guint32 c, std::string *bytes) {
        iconv(to, nullptr, nullptr, nullptr, nullptr);
        char *in = reinterpret_cast<char *>(&c);
        gsize in_left = 4;
        char out[16];
        char *o = out;
        gsize o_left = sizeof out;
        if (iconv(to, &in, &in_left, &o, &o_left) == gsize(-1) ||
            iconv(to, nullptr, nullptr, &o, &o_left) == gsize(-1))
            return false;
        bytes->assign(out, o);
        return true;
    }
};

// Every byte sequence of the set's shapes, passed to fn: one byte; a lead byte and a trail;
// EUC-JP's 8F and two more; EUC-TW's 8E, a plane and two more; GB18030's four bytes of the
// Basic Multilingual Plane and of the rows that hold other forms (the table's maker reads
// them all); in a set of single bytes, any byte and a byte that may be a combining mark.
void each_sequence(const FormsFamily &family, const std::function<void(const std::string &)> &fn) {
    auto pairs = [&](const std::string &prefix, int lead_from, int trail_from) {
        for (int a = lead_from; a <= 0xFF; a++)
            for (int b = trail_from; b <= 0xFF; b++)
                fn(prefix + char(a) + char(b));
    };
    for (int b = 0; b <= 0xFF; b++)
        fn(std::string(1, char(b)));
    switch (family.kind) {
    case FORMS_SINGLE:
        pairs("", 0x00, 0x80);
        break;
    case FORMS_EUC_JP:
        pairs("\x8F", 0xA1, 0xA1);
        pairs("", 0x80, 0x21);
        break;
    case FORMS_EUC_TW:
        for (int plane = 0xA1; plane <= 0xB0; plane++)
            pairs(std::string("\x8E") + char(plane), 0xA1, 0xA1);
        pairs("", 0x80, 0x21);
        break;
    case FORMS_GB18030:
        for (int a = 0x81; a <= 0x96; a++)
            for (int b = 0x30; b <= 0x39; b++)
                if (a <= 0x84 || a >= 0x90)
                    pairs(std::string(1, char(a)) + char(b), 0x81, 0x30);
        pairs("", 0x80, 0x21);
        break;
    default:
        pairs("", 0x80, 0x20);
    }
}

// For every sequence that reads as one character: a text of it alone has a form of its own
// exactly when the converter writes the character otherwise, and a save gives it back.
TEST(CharsetForms, TheTableHoldsWhatTheConvertersDo) {
    for (const FormsFamily &family : forms_families) {
        const char *set = family.names[0];
        SCOPED_TRACE(set);
        Converter c(set);
        ASSERT_NE(c.from, iconv_t(-1));
        gsize others = 0, by_rule = 0, listed = 0;
        for (gsize i = 0; i < family.count; i++)
            for (guint64 other : family.groups[i].others)
                listed += other != 0;
        each_sequence(family, [&](const std::string &s) {
            guint32 ch = 0;
            std::string written;
            if (c.read(s, &ch) != Read::ONE || !c.write(ch, &written))
                return;
            auto forms = charset_forms_find(s.data(), s.size(), set);
            const bool other = written != s;
            ASSERT_EQ(charset_forms_count(forms.get()), other ? 1u : 0u) << hex(s);
            if (!other)
                return;
            others++;
            by_rule += family.kind == FORMS_EUC_TW && s.size() == 4 && s[1] == '\xA1';
            CharsetFormsWriter writer(forms.get(), set);
            writer.apply(written);
            ASSERT_EQ(hex(written), hex(s));
        });
        // Each form of the table was met; EUC-TW's plane 1 is known by rule.
        EXPECT_EQ(others - by_rule, listed);
    }
}

// The sequences of the issue and one of each set: read and saved, the same bytes; the same
// characters typed anew get the file's form, as the converter does not write it.
TEST(CharsetForms, ASaveWritesTheFileItsOwnBytes) {
    ASSERT_TRUE(locale_fixed);
    struct Case {
        const char *set;
        std::string bytes;
    } cases[] = {
        // IBM's Roman numeral one (NEC's is 87 54), NEC's choice of IBM's kanji (IBM's is FA 5C)
        {"CP932", "\xFA\x4A x \xED\x40 \x87\x90\r\n"},
        {"windows-31j", "\xFA\x4A"},
        {"EUC-JP-MS", "\x8F\xF3\xFD \xAD\xF0"},
        {"BIG5", "\xF9\xF9\xA2\xCC"},
        {"BIG5-HKSCS", "\xA2\xA4"},
        {"CP950", "\xF9\xFA"},
        {"GB18030", "\x95\x32\x90\x31"},
        {"EUC-TW", "\x8E\xA1\xA4\xA1 \x8E\xA3\xA1\xB8"},
        // A letter and a combining acute accent, which the converter writes as one byte
        {"CP1258", "Vie\xEC\x41\xEC"},
        {"TCVN5712-1", "\x55\xB3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.set) + ": " + hex(c.bytes));
        EXPECT_EQ(hex(saved_again(c.bytes, c.set)), hex(c.bytes));
        const std::string twice = c.bytes + c.bytes;
        EXPECT_EQ(hex(saved_again(c.bytes, c.set, [](std::string &t) { t += t; })), hex(twice));
    }
}

// A file that writes one character in both forms gets its own bytes back; an edit elsewhere
// keeps each occurrence's form, and an occurrence past those the file had takes the
// converter's own.
TEST(CharsetForms, BothFormsOfOneCharacter) {
    const std::string file = "\xFA\x4A\x87\x54-\xFA\x4A";
    EXPECT_EQ(hex(saved_again(file, "CP932")), hex(file));
    EXPECT_EQ(hex(saved_again(file, "CP932", [](std::string &t) { t.insert(0, "new "); })),
              hex("new " + file));
    EXPECT_EQ(hex(saved_again(file, "CP932", [](std::string &t) { t += "Ⅰ"; })),
              hex(file + "\x87\x54"));
    EXPECT_EQ(
        hex(saved_again(file, "CP932", [](std::string &t) { t.replace(t.find('-'), 1, "+"); })),
        hex("\xFA\x4A\x87\x54+\xFA\x4A"));
}

// The forms belong to the set the file was read in: a save in another set writes that set's
// own bytes, one in the same converter under another name the file's.
TEST(CharsetForms, OnlyASaveInTheSameConverter) {
    const std::string file = "\xFA\x4A";
    EXPECT_EQ(saved_again(file, "CP932", nullptr, "UTF-8"), "Ⅰ");
    EXPECT_EQ(hex(saved_again(file, "CP932", nullptr, "EUC-JP-MS")), hex("\xAD\xB5"));
    EXPECT_EQ(hex(saved_again(file, "CP932", nullptr, "MS932")), hex(file));
    // A file without such forms keeps none: nothing to look up when saving.
    DocioText doc;
    DocioFormat wanted;
    wanted.charset = "CP932";
    ASSERT_TRUE(docio_decode("\x82\xA0 \x87\x54", wanted, "test", doc, nullptr));
    EXPECT_EQ(doc.format.forms, nullptr);
}

// The text is written piece by piece: the n-th occurrence is counted across the pieces.
TEST(CharsetForms, ThePiecesOfOneSave) {
    const std::string file = "\x87\x54\xFA\x4A\x87\x54";
    auto forms = charset_forms_find(file.data(), file.size(), "CP932");
    ASSERT_EQ(charset_forms_count(forms.get()), 1u);
    CharsetFormsWriter writer(forms.get(), "CP932");
    std::string out;
    for (int i = 0; i < 3; i++) {
        std::string piece = "\x87\x54";
        writer.apply(piece);
        out += piece;
    }
    EXPECT_EQ(hex(out), hex(file));
}

} // namespace
