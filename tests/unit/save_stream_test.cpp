// SPDX-License-Identifier: GPL-2.0-or-later
// Saving a text piece by piece: each case is written through the streaming path in pieces of
// several sizes, around a piece's edge, and must give the very bytes that encoding the whole
// text at once gives; a text the set cannot hold, or a write that fails half-way, leaves the old
// file whole.
#include "file/bom.h"
#include "file/docio.h"
#include "support/file_size_limit.h"
#include "support/files.h"
#include "support/state_home.h"
#include "support/temp_folder.h"
#include "support/whole_encode.h"

#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const auto *const state_home = ::testing::AddGlobalTestEnvironment(new PrivateStateHome);

const bool locale_fixed = [] {
    setenv("LC_ALL", "C.UTF-8", 1);
    return setlocale(LC_ALL, "C.UTF-8") != nullptr;
}();

constexpr gsize EDGE = 64; // the pieces' size in the cases around an edge

std::string escaped(const std::string &s) {
    GCharPtr e(g_strescape(s.c_str(), nullptr));
    return e.get();
}

DocioFormat format(const char *charset, char lineend = LINEEND_LF, bool kept = false,
                   char bom = BOM_NONE) {
    DocioFormat f;
    f.charset = charset;
    f.lineend = lineend;
    f.kept_lineends = kept;
    f.bom = bom;
    return f;
}

// size bytes of ASCII, ending in what: the text reaches the piece's edge with it.
std::string up_to(gsize size, const std::string &what) {
    return std::string(size - what.size(), 'x') + what;
}

struct Case {
    const char *name;
    std::string text;
    DocioFormat format;
};

std::vector<Case> cases() {
    const std::string mixed = "one\r\ntwo\nthree\rfour\r\n";
    return {
        {"UTF-8", "plain and ünïcödé\nlines\n", format("UTF-8")},
        {"UTF-8 with a mark", "marked\n", format("UTF-8", LINEEND_LF, false, BOM_UTF8)},
        {"UTF-16LE with a mark", "wide ünï 日本\n",
         format("UTF-16LE", LINEEND_CR_LF, false, BOM_UTF16LE)},
        {"UTF-16BE with a mark", "wide ünï 日本\n",
         format("UTF-16BE", LINEEND_LF, false, BOM_UTF16BE)},
        {"UTF-32LE with a mark", "wider 𝄞\n", format("UTF-32LE", LINEEND_CR, false, BOM_UTF32LE)},
        {"UTF-16, its mark by the converter", "once\nmarked\n", format("UTF-16")},
        {"KOI8-R", "Съешь же ещё\nэтих булок\n", format("KOI8-R", LINEEND_CR)},
        {"ISO-2022-JP, its shifts", "日本語 and ASCII 日本\n", format("ISO-2022-JP")},
        {"CR+LF", "a\nb\n\nc", format("UTF-8", LINEEND_CR_LF)},
        {"CR+LF of a text holding CR", "a\r\nb\rc\n", format("UTF-8", LINEEND_CR_LF)},
        {"kept mixed endings", mixed, format("UTF-8", LINEEND_CR_LF, true)},
        {"kept mixed endings in a set", mixed + "ещё\n", format("KOI8-R", LINEEND_CR_LF, true)},
        {"empty", "", format("UTF-8", LINEEND_CR_LF)},
        {"empty with a mark", "", format("UTF-16LE", LINEEND_LF, false, BOM_UTF16LE)},
        // Just below, at and past a piece's edge, a character of several bytes across it.
        {"below the edge", up_to(EDGE - 1, "€"), format("UTF-8", LINEEND_CR_LF)},
        {"at the edge", up_to(EDGE, "€"), format("UTF-8", LINEEND_CR_LF)},
        {"past the edge", up_to(EDGE + 1, "€") + "y", format("ISO-8859-15", LINEEND_CR_LF)},
        {"a character across the edge", up_to(EDGE + 2, "日本"), format("SHIFT_JIS")},
        // HZ closes a run of GB2312 characters only where the run ends, never at a piece's edge.
        {"HZ, a run across the edge", up_to(EDGE - 1, "中文") + "中文~\n中\n",
         format("HZ-GB-2312")},
        {"HZ, a run at the end", "ASCII ~ and 中文", format("HZ-GB-2312", LINEEND_CR_LF)},
        // CR LF across the edge: one line break, not two.
        {"CR LF across the edge", up_to(EDGE + 1, "\r\n") + "z\n", format("UTF-8")},
        {"CR LF across the edge, to CR", up_to(EDGE + 1, "\r\n") + "z\r",
         format("UTF-8", LINEEND_CR)},
        {"CR LF across the edge, kept", up_to(EDGE + 1, "\r\n") + "z\n",
         format("UTF-8", LINEEND_LF, true)},
        {"CR at the end", up_to(EDGE, "\r"), format("UTF-8", LINEEND_CR_LF)},
        {"lone CRs across the edge", up_to(EDGE, "\r") + "\r" + "\n", format("UTF-8")},
    };
}

class SaveStreamTest : public TempFolderTest {};

TEST_F(SaveStreamTest, PiecesGiveTheBytesOfTheWholeText) {
    ASSERT_TRUE(locale_fixed);
    for (const Case &c : cases()) {
        std::string expected;
        ASSERT_TRUE(whole_encode(c.text, c.format, expected)) << c.name;
        for (gsize piece : {gsize(1), EDGE - 1, EDGE, EDGE + 1, gsize(1) << 20}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece) + ": " +
                         escaped(c.text));
            DocioStringSource text(c.text, piece);
            DocioDisk disk;
            GErrorOut error;
            ASSERT_TRUE(docio_write_text(path("f.txt").c_str(), text, c.format, disk, error.out()))
                << error->message;
            EXPECT_EQ(file_bytes(path("f.txt")), expected);
            EXPECT_EQ(disk.st.st_size, off_t(expected.size()));
        }
    }
}

// Characters CP932 writes in two forms keep the file's own, both on the way through a new
// file and in place, however the text is cut into pieces.
TEST_F(SaveStreamTest, PiecesKeepTheFilesOwnForms) {
    ASSERT_TRUE(locale_fixed);
    std::string bytes;
    for (int line = 0; line < 40; line++)
        bytes += "\xFA\x4A \x87\x54 \xED\x40 \xFA\x5C ascii\n"; // each of two characters, both ways
    DocioFormat wanted;
    wanted.charset = "CP932";
    DocioText doc;
    GErrorOut error;
    ASSERT_TRUE(docio_decode(bytes, wanted, "f.txt", doc, error.out()));
    for (bool in_place : {false, true}) {
        for (gsize piece : {gsize(1), EDGE - 1, EDGE, EDGE + 1, gsize(1) << 20}) {
            SCOPED_TRACE((in_place ? "in place, pieces of " : "pieces of ") +
                         std::to_string(piece));
            write_file(path("f.txt"), "old bytes\n");
            if (in_place) {
                ASSERT_EQ(link(path("f.txt").c_str(), path("link.txt").c_str()), 0);
            }
            DocioStringSource text(doc.text, piece);
            DocioDisk disk;
            ASSERT_TRUE(
                docio_write_text(path("f.txt").c_str(), text, doc.format, disk, error.out()))
                << error->message;
            EXPECT_EQ(file_bytes(path("f.txt")), bytes);
            unlink(path("link.txt").c_str());
        }
    }
}

// A file with two names is rewritten in place, after the text has been read through for its
// copy: the same bytes, under both names.
TEST_F(SaveStreamTest, InPlaceGivesTheSameBytes) {
    ASSERT_TRUE(locale_fixed);
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        write_file(path("f.txt"), "old bytes\n");
        ASSERT_EQ(link(path("f.txt").c_str(), path("link.txt").c_str()), 0);
        std::string expected;
        ASSERT_TRUE(whole_encode(c.text, c.format, expected));
        DocioStringSource text(c.text, EDGE);
        DocioDisk disk;
        GErrorOut error;
        ASSERT_TRUE(docio_write_text(path("f.txt").c_str(), text, c.format, disk, error.out()))
            << error->message;
        EXPECT_EQ(file_bytes(path("link.txt")), expected);
        EXPECT_EQ(disk.st.st_nlink, 2u);
        unlink(path("link.txt").c_str());
    }
    EXPECT_TRUE(folder_names(PrivateStateHome::saves().path).empty());
}

// The last piece holds what the set cannot hold: nothing is written, by either path.
TEST_F(SaveStreamTest, UnconvertibleLastPieceWritesNothing) {
    const std::string text = std::string(5 * EDGE, 'x') + "\nprice: 5 €\n";
    for (bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "in place" : "renamed");
        write_file(path("f.txt"), "old bytes\n");
        if (linked) {
            ASSERT_EQ(link(path("f.txt").c_str(), path("link.txt").c_str()), 0);
        }
        DocioStringSource pieces(text, EDGE);
        DocioDisk disk;
        GErrorOut error;
        EXPECT_FALSE(docio_write_text(path("f.txt").c_str(), pieces, format("ISO-8859-1"), disk,
                                      error.out()));
        ASSERT_TRUE(error);
        EXPECT_TRUE(
            g_error_matches(error.get(), G_CONVERT_ERROR, G_CONVERT_ERROR_ILLEGAL_SEQUENCE));
        EXPECT_STREQ(error->message, "Can't convert codeset to 'ISO-8859-1'");
        EXPECT_EQ(disk.error_number, 0);
        EXPECT_EQ(file_bytes(path("f.txt")), "old bytes\n");
        const std::set<std::string> names =
            linked ? std::set<std::string>{"f.txt", "link.txt"} : std::set<std::string>{"f.txt"};
        EXPECT_EQ(folder_names(dir_), names);
        unlink(path("link.txt").c_str());
    }
}

// The conversion's failure is the one told, also where the file could not have been written.
TEST_F(SaveStreamTest, UnconvertibleTextIsToldBeforeAnOpenFailure) {
    const std::string text = "5 €";
    DocioStringSource pieces(text, EDGE);
    DocioDisk disk;
    GErrorOut error;
    EXPECT_FALSE(docio_write_text(path("no/such/folder.txt").c_str(), pieces, format("ISO-8859-1"),
                                  disk, error.out()));
    ASSERT_TRUE(error);
    EXPECT_TRUE(g_error_matches(error.get(), G_CONVERT_ERROR, G_CONVERT_ERROR_ILLEGAL_SEQUENCE))
        << error->message;
}

// A write cut half-way by the file-size limit leaves the old file whole, by either path.
TEST_F(SaveStreamTest, FailureHalfWayKeepsTheOldFile) {
    const std::string text(50000, 'x');
    for (bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "in place" : "renamed");
        write_file(path("f.txt"), "old bytes\n");
        if (linked) {
            ASSERT_EQ(link(path("f.txt").c_str(), path("link.txt").c_str()), 0);
        }
        DocioStringSource pieces(text, 4096);
        DocioDisk disk;
        GErrorOut error;
        bool saved;
        {
            FileSizeLimit limit(20000);
            saved =
                docio_write_text(path("f.txt").c_str(), pieces, format("UTF-8"), disk, error.out());
        }
        EXPECT_FALSE(saved);
        ASSERT_TRUE(error);
        EXPECT_TRUE(g_error_matches(error.get(), DOCIO_ERROR, DOCIO_ERROR_WRITE_FAILED));
        EXPECT_EQ(disk.error_number, EFBIG);
        EXPECT_EQ(file_bytes(path("f.txt")), "old bytes\n");
        unlink(path("link.txt").c_str());
        EXPECT_EQ(folder_names(dir_).size(), 1u);
    }
    EXPECT_TRUE(folder_names(PrivateStateHome::saves().path).empty());
}

// A new file takes the mode the user's mask leaves, told by the system without changing it.
TEST_F(SaveStreamTest, NewFileFollowsTheMask) {
    const mode_t old = umask(027);
    const std::string text = "new\n";
    DocioStringSource pieces(text);
    DocioDisk disk;
    GErrorOut error;
    EXPECT_TRUE(
        docio_write_text(path("new.txt").c_str(), pieces, format("UTF-8"), disk, error.out()));
    EXPECT_EQ(umask(old), mode_t(027));
    EXPECT_EQ(disk.st.st_mode & 07777, 0640u);
}

} // namespace
