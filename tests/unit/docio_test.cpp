// SPDX-License-Identifier: GPL-2.0-or-later
// The rules of reading a document's bytes into text and writing text back, without a display:
// line endings, character sets with their fallback, the zero-byte cut, refused files and the
// reasons a write fails.
#include "file/docio.h"

#include "base/gptr.h"
#include "file/bom.h"
#include "support/file_size_limit.h"
#include "support/files.h"
#include "support/fs_user.h"
#include "support/temp_folder.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Detection and the locale's set follow a UTF-8 locale whose row starts with ISO-8859-15,
// however the tests are started.
const bool locale_fixed = [] {
    setenv("LC_ALL", "C.UTF-8", 1);
    return setlocale(LC_ALL, "C.UTF-8") != nullptr;
}();

std::string escaped(const std::string &s) {
    GCharPtr e(g_strescape(s.c_str(), nullptr));
    return e.get();
}

DocioFormat format(const char *charset, bool forced = false, char lineend = LINEEND_LF) {
    DocioFormat f;
    f.charset = charset;
    f.forced = forced;
    f.lineend = lineend;
    return f;
}

TEST(DocioDecode, LineEndingsSetsAndTheZeroByteCut) {
    ASSERT_TRUE(locale_fixed);
    struct Case {
        std::string bytes;
        const char *charset; // "" for none chosen
        bool forced;
        const char *text;
        const char *got_charset;
        bool got_forced;
        char lineend;
        bool cut;
    } cases[] = {
        {"a\r\nb\r\n", "", false, "a\nb\n", "UTF-8", false, LINEEND_CR_LF, false},
        {"a\rb", "", false, "a\nb", "UTF-8", false, LINEEND_CR, false},
        {"a\nb\r\nc", "", false, "a\nb\r\nc", "UTF-8", false, LINEEND_LF, false},
        {"caf\xE9\r\n", "", false, "café\n", "ISO-8859-15", false, LINEEND_CR_LF, false},
        {"", "", true, "", "UTF-8", false, LINEEND_LF, false},
        {"", "KOI8-R", true, "", "KOI8-R", true, LINEEND_LF, false},
        {"\xD3\xD4\xCF\r", "KOI8-R", true, "сто\n", "KOI8-R", true, LINEEND_CR, false},
        {"\xD3\xD4\xCF", "KOI8-R", false, "сто", "KOI8-R", false, LINEEND_LF, false},
        // What the chosen set cannot read is read as ISO-8859-1, no longer forced.
        {"caf\xE9", "UTF-8", true, "café", "ISO-8859-1", false, LINEEND_LF, false},
        {"caf\xE9", "NO-SUCH-SET", true, "café", "ISO-8859-1", false, LINEEND_LF, false},
        // The converter lets this obsolete form through from UTF-8, the text buffer does not.
        {"\xFA\x90\x80\x90\x90", "UTF-8", true, "ú\u0090\u0080\u0090\u0090", "ISO-8859-1", false,
         LINEEND_LF, false},
        {"\xEF\xBB\xBFmit BOM", "utf-8", true, "mit BOM", "utf-8", true, LINEEND_LF, false},
        // The line ending is taken before the cut only from what comes before it.
        {std::string("abc\0def", 7), "", false, "abc", "UTF-8", false, LINEEND_LF, true},
        {std::string("a\0\r\n", 4), "", false, "a", "UTF-8", false, LINEEND_LF, true},
        {std::string("a\rb\0c\n", 6), "", false, "a\nb", "UTF-8", false, LINEEND_CR, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(escaped(c.bytes) + " in '" + c.charset + "'");
        DocioText doc;
        GErrorOut error;
        ASSERT_TRUE(docio_decode(c.bytes, format(c.charset, c.forced, LINEEND_CR), "/x/name.txt",
                                 doc, error.out()));
        EXPECT_FALSE(error);
        EXPECT_EQ(doc.text, c.text);
        EXPECT_EQ(doc.format.charset, c.got_charset);
        EXPECT_EQ(doc.format.forced, c.got_forced);
        EXPECT_EQ(doc.format.lineend, c.lineend);
        EXPECT_EQ(doc.cut_at_zero, c.cut);
    }
}

TEST(DocioEncode, LineEndingsThenTheSet) {
    ASSERT_TRUE(locale_fixed);
    struct Case {
        const char *text;
        const char *charset;
        char lineend;
        std::string bytes;
    } cases[] = {
        {"a\nb\n", "UTF-8", LINEEND_CR_LF, "a\r\nb\r\n"},
        {"a\nb\n", "UTF-8", LINEEND_CR, "a\rb\r"},
        {"a\nb\n", "UTF-8", LINEEND_LF, "a\nb\n"},
        {"a\nb\n", "UTF-8", 0, "a\nb\n"}, // an unknown code writes LF
        // Every line break of the text takes the style, also one already CR LF or CR.
        {"a\r\nb\rc", "UTF-8", LINEEND_CR_LF, "a\r\nb\r\nc"},
        {"a\r\nb\rc\n", "UTF-8", LINEEND_LF, "a\nb\nc\n"},
        {"", "UTF-8", LINEEND_CR_LF, ""},
        {"café\n", "ISO-8859-1", LINEEND_CR_LF, "caf\xE9\r\n"},
        {"сто\n", "KOI8-R", LINEEND_CR, "\xD3\xD4\xCF\r"},
        {"ünï\n", "", LINEEND_LF, "ünï\n"}, // none chosen: the locale's set
        {"ünï\n", "utf8", LINEEND_LF, "ünï\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(escaped(c.text) + " in '" + c.charset + "'");
        std::string bytes;
        GErrorOut error;
        ASSERT_TRUE(docio_encode(c.text, format(c.charset, false, c.lineend), bytes, error.out()));
        EXPECT_EQ(bytes, c.bytes);
    }
}

// Bytes read and written back without an edit come back as they were: mixed line endings
// stay, a byte order mark selects its set and is written again, and one style is made LF and
// back.
TEST(DocioRoundTrip, UntouchedBytesComeBack) {
    ASSERT_TRUE(locale_fixed);
    struct Case {
        const char *name;
        std::string bytes;
        const char *chosen; // "" for detection
        const char *charset;
        char lineend;
        bool kept;
        const char *text; // null: not checked
    } cases[] = {
        {"CR CR LF", "a\r\r\nb\r\r\n", "", "UTF-8", LINEEND_CR, true, "a\r\r\nb\r\r\n"},
        {"CR LF rows, LF in cells", "id,note\r\n1,\"two\nlines\"\r\n2,\"x\ry\"\r\n", "", "UTF-8",
         LINEEND_CR_LF, true, nullptr},
        {"CR first, then LF", "a\rb\nc", "", "UTF-8", LINEEND_CR, true, "a\rb\nc"},
        {"LF first, then CR LF", "a\nb\r\nc\r", "", "UTF-8", LINEEND_LF, true, "a\nb\r\nc\r"},
        {"CR LF only", "a\r\nb\r\n", "", "UTF-8", LINEEND_CR_LF, false, "a\nb\n"},
        {"CR only", "a\rb\r\r", "", "UTF-8", LINEEND_CR, false, "a\nb\n\n"},
        {"LF only", "a\nb\n", "", "UTF-8", LINEEND_LF, false, "a\nb\n"},
        {"empty", "", "", "UTF-8", LINEEND_LF, false, ""},
        {"UTF-8 with its mark", "\xEF\xBB\xBFgr\xC3\xBC\xC3\x9F\r\n", "", "UTF-8", LINEEND_CR_LF,
         false, "grüß\n"},
        {"Latin-1", "caf\xE9\r\nna\xEFve\r\n", "", "ISO-8859-15", LINEEND_CR_LF, false,
         "café\nnaïve\n"},
        // CP1252 does not read 0x81; ISO-8859-1 reads these bytes as control characters, the
        // DOS page as letters.
        {"C1 bytes", "\x93quoted\x94\n\x81", "", "CP850", LINEEND_LF, false, "ôquotedö\nü"},
        {"CP1251 chosen", "\xcf\xf0\xe8\xe2\xe5\xf2\r\n\xec\xe8\xf0\n", "CP1251", "CP1251",
         LINEEND_CR_LF, true, "Привет\r\nмир\n"},
        {"CP1251 detected", "\xcf\xf0\xe8\xe2\xe5\xf2\r\n", "", "ISO-8859-15", LINEEND_CR_LF, false,
         nullptr},
        {"UTF-16LE with its mark", std::string("\xFF\xFEz\0\xFC\0\r\0\n\0\x3D\xD8\x00\xDE", 14), "",
         "UTF-16LE", LINEEND_CR_LF, false, "zü\n😀"},
        {"UTF-16BE with its mark", std::string("\xFE\xFF\0a\0\r\0b\0\n\0\r", 12), "", "UTF-16BE",
         LINEEND_CR, true, "a\rb\n\r"},
        {"UTF-32LE with its mark", std::string("\xFF\xFE\0\0\xE9\0\0\0\n\0\0\0", 12), "",
         "UTF-32LE", LINEEND_LF, false, "é\n"},
        {"UTF-32BE with its mark", std::string("\0\0\xFE\xFF\0\0\0x\0\0\0\r", 12), "", "UTF-32BE",
         LINEEND_CR, false, "x\n"},
        // The UTF-32LE mark followed by what is no UTF-32: the mark of UTF-16LE and U+0000.
        {"UTF-16LE mark and U+0000", std::string("\xFF\xFE\0\0a\0", 6), "", "UTF-16LE", LINEEND_LF,
         false, ""},
        // A UTF-8 mark on bytes that are no UTF-8 is no mark.
        {"UTF-8 mark on Latin-1",
         "\xEF\xBB\xBF"
         "caf\xE9",
         "", "ISO-8859-15", LINEEND_LF, false, "ï»¿café"},
        {"UTF-16LE chosen with its mark",
         std::string("\xFF\xFE"
                     "a\0",
                     4),
         "UTF-16LE", "UTF-16LE", LINEEND_LF, false, "a"},
        {"UTF-16LE chosen", std::string("a\0\n\0b\0", 6), "UTF-16LE", "UTF-16LE", LINEEND_LF, false,
         "a\nb"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DocioText doc;
        GErrorOut error;
        ASSERT_TRUE(docio_decode(c.bytes, format(c.chosen), "/x/name.txt", doc, error.out()));
        EXPECT_EQ(doc.format.charset, c.charset);
        EXPECT_EQ(doc.format.lineend, c.lineend);
        EXPECT_EQ(doc.format.kept_lineends, c.kept);
        if (c.text) {
            EXPECT_EQ(doc.text, c.text);
        }
        bool cut = std::string(c.name) == "UTF-16LE mark and U+0000";
        EXPECT_EQ(doc.cut_at_zero, cut);
        std::string bytes;
        ASSERT_TRUE(docio_encode(doc.text, doc.format, bytes, error.out()));
        if (!cut) {
            EXPECT_EQ(escaped(bytes), escaped(c.bytes));
        }
    }
}

// A set whose text holds zero bytes is read whole, not up to the first zero byte.
TEST(DocioDecode, ChosenWideSetsAreNotCutAtZeroBytes) {
    struct Case {
        const char *charset;
        std::string bytes;
        const char *text;
    } cases[] = {
        {"UTF-16", std::string("\xFF\xFEo\0n\0\r\0\n\0e\0", 12), "on\ne"},
        {"UCS-2LE", std::string("h\0i\0", 4), "hi"},
        {"UTF-32BE", std::string("\0\0\0a\0\0\0\n\0\0\0b", 12), "a\nb"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.charset);
        DocioText doc;
        GErrorOut error;
        ASSERT_TRUE(
            docio_decode(c.bytes, format(c.charset, true), "/x/name.txt", doc, error.out()));
        EXPECT_EQ(doc.text, c.text);
        EXPECT_FALSE(doc.cut_at_zero);
        EXPECT_TRUE(doc.format.forced);
    }
    // Bytes the wide set cannot read are read as ISO-8859-1, cut at their first zero byte.
    DocioText doc;
    GErrorOut error;
    ASSERT_TRUE(docio_decode(std::string("ab\0", 3), format("UTF-16LE", true), "/x/name.txt", doc,
                             error.out()));
    EXPECT_EQ(doc.text, "ab");
    EXPECT_EQ(doc.format.charset, "ISO-8859-1");
    EXPECT_FALSE(doc.format.forced);
    EXPECT_TRUE(doc.cut_at_zero);
}

// A marked wide file with a bad unit is read in its set, each bad unit as U+FFFD; written
// again it takes no fewer bytes than it had, and reads back as the same text.
TEST(DocioDecode, MarkedWideTextWithBadUnits) {
    struct Case {
        const char *name;
        std::string bytes;
        const char *chosen;
        const char *text;
        gsize bad;
        const char *charset;
        char bom;
    } cases[] = {
        {"UTF-16LE, a byte left over",
         std::string("\xFF\xFE"
                     "a\0\n\0b\0c",
                     9),
         "", "a\nb\uFFFD", 1, "UTF-16LE", BOM_UTF16LE},
        {"UTF-16BE, a high surrogate alone", std::string("\xFE\xFF\0a\xD8\x3D\0b", 8), "",
         "a\uFFFDb", 1, "UTF-16BE", BOM_UTF16BE},
        {"UTF-16LE, a low surrogate alone",
         std::string("\xFF\xFE\x00\xDC"
                     "a\0",
                     6),
         "", "\uFFFDa", 1, "UTF-16LE", BOM_UTF16LE},
        {"UTF-16LE, a high surrogate last",
         std::string("\xFF\xFE"
                     "a\0\x3D\xD8",
                     6),
         "", "a\uFFFD", 1, "UTF-16LE", BOM_UTF16LE},
        {"UTF-32LE, past U+10FFFF", std::string("\xFF\xFE\0\0a\0\0\0\0\0\x11\0b\0\0\0", 16), "",
         "a\uFFFDb", 1, "UTF-32LE", BOM_UTF32LE},
        {"UTF-32BE, a surrogate", std::string("\0\0\xFE\xFF\0\0\xD8\0\0\0\0a", 12), "", "\uFFFDa",
         1, "UTF-32BE", BOM_UTF32BE},
        {"UTF-32BE, three bytes left over", std::string("\0\0\xFE\xFF\0\0\0a\0\0\0", 11), "",
         "a\uFFFD", 1, "UTF-32BE", BOM_UTF32BE},
        {"UTF-16LE chosen",
         std::string("\xFF\xFE"
                     "a\0\0\xD8\0\xD8",
                     8),
         "UTF-16LE", "a\uFFFD\uFFFD", 2, "UTF-16LE", BOM_UTF16LE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DocioText doc;
        GErrorOut error;
        ASSERT_TRUE(docio_decode(c.bytes, format(c.chosen, c.chosen[0] != '\0'), "/x/name.txt", doc,
                                 error.out()));
        EXPECT_EQ(doc.text, c.text);
        EXPECT_EQ(doc.bad_units, c.bad);
        EXPECT_EQ(doc.format.charset, c.charset);
        EXPECT_EQ(doc.format.forced, c.chosen[0] != '\0');
        EXPECT_EQ(doc.format.bom, c.bom);
        EXPECT_FALSE(doc.cut_at_zero);

        std::string bytes;
        ASSERT_TRUE(docio_encode(doc.text, doc.format, bytes, error.out()));
        EXPECT_GE(bytes.size(), c.bytes.size());
        DocioText again;
        ASSERT_TRUE(docio_decode(bytes, doc.format, "/x/name.txt", again, error.out()));
        EXPECT_EQ(again.text, doc.text);
        EXPECT_EQ(again.bad_units, 0u);
    }
}

TEST(DocioEncode, TextTheSetCannotHoldFails) {
    struct Case {
        const char *charset;
        gint code;
        const char *message_part;
    } cases[] = {
        {"ISO-8859-1", G_CONVERT_ERROR_ILLEGAL_SEQUENCE, "Can't convert codeset to 'ISO-8859-1'"},
        {"NO-SUCH-SET", G_CONVERT_ERROR_NO_CONVERSION, "NO-SUCH-SET"},
    };
    for (const Case &c : cases) {
        std::string bytes = "untouched";
        GErrorOut error;
        EXPECT_FALSE(docio_encode("price: 5 €\n", format(c.charset), bytes, error.out()));
        ASSERT_TRUE(error) << c.charset;
        EXPECT_TRUE(g_error_matches(error.get(), G_CONVERT_ERROR, c.code)) << error->message;
        EXPECT_NE(std::string(error->message).find(c.message_part), std::string::npos)
            << error->message;
    }
}

class DocioFileTest : public TempFolderTest {
  protected:
    void put(const std::string &name, const std::string &bytes) {
        ASSERT_TRUE(
            g_file_set_contents(path(name).c_str(), bytes.data(), gssize(bytes.size()), nullptr));
    }
};

TEST_F(DocioFileTest, ReadKeepsEveryByteAndTheFileState) {
    const std::string bytes("a\r\n\0b", 5);
    put("doc.txt", bytes);
    std::string got;
    DocioDisk disk;
    GErrorOut error;
    ASSERT_TRUE(docio_read_file(path("doc.txt").c_str(), got, disk, error.out()));
    EXPECT_EQ(got, bytes);
    EXPECT_TRUE(disk.exists);
    EXPECT_EQ(disk.st.st_size, off_t(bytes.size()));

    got = "stale";
    ASSERT_TRUE(docio_read_file(path("missing.txt").c_str(), got, disk, error.out()));
    EXPECT_EQ(got, "");
    EXPECT_FALSE(disk.exists);
}

// A large file is read into memory of another kind (huge pages), and a larger one in parts
// side by side: every byte still arrives, whether the size falls on the parts' edges or not.
TEST_F(DocioFileTest, LargeFileIsReadWhole) {
    constexpr gsize MB = gsize(1) << 20;
    for (gsize size : {6 * MB, 16 * MB - 1, 16 * MB, 18 * MB + 1, 37 * MB + 4095}) {
        std::string bytes(size, '\0');
        guint32 x = guint32(size);
        for (char &c : bytes)
            c = char((x = x * 1103515245u + 12345u) >> 24);
        put("large.bin", bytes);
        std::string got;
        DocioDisk disk;
        GErrorOut error;
        ASSERT_TRUE(docio_read_file(path("large.bin").c_str(), got, disk, error.out()));
        EXPECT_TRUE(got == bytes) << size << " bytes, " << got.size() << " read";
    }
}

// Paths that are no document fail with their reason, naming the file where it is ours.
TEST_F(DocioFileTest, RefusedPaths) {
    const NonDocuments made = make_non_documents(dir_);
    ASSERT_FALSE(HasFailure());
    struct Case {
        std::string path;
        GQuark domain;
        gint code;
        const char *message_part;
    } cases[] = {
        {made.folder, G_FILE_ERROR, G_FILE_ERROR_ISDIR, "folder"},
        {made.fifo, DOCIO_ERROR, DOCIO_ERROR_NOT_REGULAR, "fifo' is not a regular file"},
        {"/dev/null", DOCIO_ERROR, DOCIO_ERROR_NOT_REGULAR, "null' is not a regular file"},
        {made.huge, DOCIO_ERROR, DOCIO_ERROR_TOO_LARGE, "huge.txt' is too large"},
    };
    for (const Case &c : cases) {
        DocioText doc;
        DocioDisk disk;
        GErrorOut error;
        EXPECT_FALSE(docio_load(c.path.c_str(), format(""), doc, disk, error.out())) << c.path;
        ASSERT_TRUE(error) << c.path;
        EXPECT_TRUE(g_error_matches(error.get(), c.domain, c.code)) << error->message;
        EXPECT_NE(std::string(error->message).find(c.message_part), std::string::npos)
            << error->message;
    }
}

// Only a file that is not there starts a new document; a path that cannot be looked into
// fails with the system's reason.
TEST_F(DocioFileTest, OnlyAMissingFileIsNew) {
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(path("locked").c_str(), 0755), 0);
    put("locked/doc.txt", "text");
    ASSERT_EQ(chmod(path("locked").c_str(), 0644), 0); // no search permission
    put("plain.txt", "text");
    std::string long_path; // longer than a path may be, in components of a fitting length
    while (long_path.size() < 5000)
        long_path += std::string(200, 'd') + "/";
    struct Case {
        std::string path;
        gint code; // -1: opens as a new document
    } cases[] = {
        {path("missing.txt"), -1},
        {path("no/such/folder/doc.txt"), -1},
        {path("locked/doc.txt"), G_FILE_ERROR_ACCES},
        {path("locked/missing.txt"), G_FILE_ERROR_ACCES},
        {path(std::string(300, 'n')), G_FILE_ERROR_NAMETOOLONG},
        {path(long_path), G_FILE_ERROR_NAMETOOLONG},
        {path("plain.txt/doc.txt"), G_FILE_ERROR_NOTDIR},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.substr(0, 120));
        DocioText doc;
        DocioDisk disk;
        GErrorOut error;
        FilePermissionsAsUser user;
        user.begin();
        bool loaded = docio_load(c.path.c_str(), format(""), doc, disk, error.out());
        user.end();
        EXPECT_FALSE(disk.exists);
        if (c.code < 0) {
            EXPECT_TRUE(loaded);
            EXPECT_EQ(doc.text, "");
            continue;
        }
        EXPECT_FALSE(loaded);
        ASSERT_TRUE(error);
        EXPECT_TRUE(g_error_matches(error.get(), G_FILE_ERROR, c.code)) << error->message;
    }
}

TEST_F(DocioFileTest, SaveThenLoadGivesTheSameDocument) {
    struct Case {
        const char *charset;
        char lineend;
        const char *text;
    } cases[] = {
        {"UTF-8", LINEEND_CR_LF, "plain and ünïcödé\nlines\n"},
        {"KOI8-R", LINEEND_CR, "Съешь же ещё\nэтих булок\n"},
        {"SHIFT_JIS", LINEEND_LF, "日本語の文章\nを書いています。\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.charset);
        DocioDisk saved;
        GErrorOut error;
        ASSERT_TRUE(docio_save(path("round.txt").c_str(), c.text,
                               format(c.charset, true, c.lineend), saved, error.out()));
        EXPECT_TRUE(saved.exists);
        EXPECT_EQ(saved.st.st_size, off_t(file_bytes(path("round.txt")).size()));
        DocioText doc;
        DocioDisk loaded;
        ASSERT_TRUE(docio_load(path("round.txt").c_str(), format(c.charset, true), doc, loaded,
                               error.out()));
        EXPECT_EQ(doc.text, c.text);
        EXPECT_EQ(doc.format.lineend, c.lineend);
        EXPECT_TRUE(doc.format.forced);
        EXPECT_EQ(loaded.st.st_ino, saved.st.st_ino);
        EXPECT_EQ(loaded.st.st_mtim.tv_nsec, saved.st.st_mtim.tv_nsec);
    }
}

// A failed save names its step and keeps the system's reason; the old bytes stay.
TEST_F(DocioFileTest, FailedWritesKeepTheirCause) {
    put("kept.txt", "old bytes");
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
    struct Case {
        std::string path;
        gint code;
        int error_number;
        const char *message;
    } cases[] = {
        {path("no/such/folder.txt"), DOCIO_ERROR_OPEN_FAILED, ENOENT, "Can't open file to write"},
        {path("fifo"), DOCIO_ERROR_OPEN_FAILED, 0, "Can't open file to write"},
        {path("kept.txt"), DOCIO_ERROR_WRITE_FAILED, EFBIG, "Can't write file"},
    };
    for (const Case &c : cases) {
        DocioDisk disk;
        GErrorOut error;
        bool saved;
        {
            FileSizeLimit limit(4096);
            saved = docio_save(c.path.c_str(), std::string(50000, 'x'), format("UTF-8"), disk,
                               error.out());
        }
        EXPECT_FALSE(saved) << c.path;
        ASSERT_TRUE(error) << c.path;
        EXPECT_TRUE(g_error_matches(error.get(), DOCIO_ERROR, c.code)) << error->message;
        EXPECT_STREQ(error->message, c.message);
        EXPECT_EQ(disk.error_number, c.error_number) << g_strerror(disk.error_number);
    }
    EXPECT_EQ(file_bytes(path("kept.txt")), "old bytes");

    // A text the set cannot hold never reaches the disk.
    DocioDisk disk;
    GErrorOut error;
    EXPECT_FALSE(
        docio_save(path("kept.txt").c_str(), "5 €", format("ISO-8859-1"), disk, error.out()));
    EXPECT_EQ(file_bytes(path("kept.txt")), "old bytes");
}

} // namespace
