// SPDX-License-Identifier: GPL-2.0-or-later
// The document read at start-up by a worker is given only for the file as it is when taken.
#include "file/prefetch.h"

#include "support/files.h"
#include "support/temp_folder.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checks that a file read ahead by prefetch_start is handed over by prefetch_take only if the file
// and the requested format still fit. For a large file the first take may give just the start of
// the text, marked by rest_to_come, and prefetch_take_rest then completes the same document. The
// tests change the file between these calls and compare what they get with the file's present
// content.
class PrefetchTest : public TempFolderTest {};

DocioFormat detected() {
    return DocioFormat();
}

// The start kept of a file only looked over.
constexpr gsize FIRST_BYTES = 1000;

// Whole lines are added until the size is reached, so the result can run slightly past it but does
// not end inside a line or a character.
std::string lines_of(const std::string &line, gsize size) {
    std::string text;
    while (text.size() < size)
        text += line;
    return text;
}

// The text of the file as a read of it in one piece gives it.
std::string read_whole(const std::string &file) {
    // A failed load gives a marker text, so the comparison in the test fails instead of matching
    // an empty document.
    DocioText doc;
    DocioDisk disk;
    return docio_load(file.c_str(), DocioFormat(), doc, disk, nullptr) ? doc.text : "(unread)";
}

TEST_F(PrefetchTest, GivenOnceForTheFileAsItIs) {
    const std::string large = lines_of("a line of text, café\n", gsize(2) << 20);
    const std::string crlf = lines_of("a line of text, café\r\n", gsize(2) << 20);
    struct Case {
        const char *what;
        std::string bytes;
        std::function<void(const std::string &file)> meanwhile;
        DocioFormat asked;
        int given; // -1: either, as the worker may have read before or after the change
    } cases[] = {
        {"as it was", large, [](const std::string &) {}, detected(), true},
        {"a small file is read at once", "small\n", [](const std::string &) {}, detected(), false},
        {"written again meanwhile", large,
         [&](const std::string &f) { write_file(f, std::string(large.size(), 'b')); }, detected(),
         -1},
        {"asked in another set", large, [](const std::string &) {},
         [] {
             // The prefetch was started with the default format, so a request for another charset
             // must be refused although the file is unchanged.
             DocioFormat f;
             f.charset = "KOI8-R";
             return f;
         }(),
         0},
        {"read whole where it is not UTF-8 with LF line endings", crlf, [](const std::string &) {},
         detected(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = path("doc.txt");
        write_file(file, c.bytes);
        // The file has to be written before the start and changed after it, so that the change can
        // fall before, during or after the worker's read.
        prefetch_start(file.c_str(), detected(), FIRST_BYTES);
        c.meanwhile(file);
        DocioText doc;
        const bool given = prefetch_take(file.c_str(), c.asked, doc);
        if (c.given >= 0) {
            EXPECT_EQ(given, c.given == 1);
        }
        if (given && doc.rest_to_come) {
            // A line is 22 bytes, so the cut at 1000 falls 10 bytes into the 46th line, clear of
            // the two-byte é.
            EXPECT_EQ(doc.text, file_bytes(file).substr(0, FIRST_BYTES));
            EXPECT_TRUE(prefetch_take_rest(file.c_str(), doc));
        }
        if (given) {
            EXPECT_FALSE(doc.rest_to_come);
            // If the changed file is given, its text must be the new one. Comparing inside
            // EXPECT_TRUE keeps megabytes of text out of a failure message.
            EXPECT_TRUE(doc.text == read_whole(file)) << "not the file as it is now";
        }
        EXPECT_FALSE(prefetch_take(file.c_str(), c.asked, doc)) << "given twice";
    }
}

TEST_F(PrefetchTest, TheRestOfAFileLookedOverOnlyWhileItStaysTheSame) {
    const std::string text = lines_of("a line of text, café\n", gsize(2) << 20);
    struct Case {
        const char *what;
        // Writing the same bytes again must also refuse the rest, so equal content is not enough
        // to count as unchanged.
        std::function<void(const std::string &file)> meanwhile;
        bool given;
    } cases[] = {
        {"unchanged", [](const std::string &) {}, true},
        {"written again", [&](const std::string &f) { write_file(f, text); }, false},
        {"gone", [](const std::string &f) { unlink(f.c_str()); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = path("doc.txt");
        write_file(file, text);
        prefetch_start(file.c_str(), detected(), FIRST_BYTES);
        DocioText doc;
        // The start is taken before the file is touched, so the change falls between the two
        // halves of the document.
        ASSERT_TRUE(prefetch_take(file.c_str(), detected(), doc));
        ASSERT_TRUE(doc.rest_to_come);
        c.meanwhile(file);
        EXPECT_EQ(prefetch_take_rest(file.c_str(), doc), c.given);
        EXPECT_EQ(doc.rest_to_come, !c.given) << "the start is kept when the rest is not given";
        if (c.given) {
            EXPECT_TRUE(doc.text == text);
        }
        // Once the rest was given, rest_to_come is false and no second call is made; where it was
        // refused, asking again must be refused too.
        EXPECT_FALSE(doc.rest_to_come && prefetch_take_rest(file.c_str(), doc)) << "given twice";
    }
}

} // namespace
