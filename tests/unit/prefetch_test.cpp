// SPDX-License-Identifier: GPL-2.0-or-later
// The document read at start-up by a worker is given only for the file as it is when taken.
#include "file/prefetch.h"

#include "support/files.h"
#include "support/temp_folder.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace {

class PrefetchTest : public TempFolderTest {};

DocioFormat detected() {
    return DocioFormat();
}

TEST_F(PrefetchTest, GivenOnceForTheFileAsItIs) {
    const std::string large(gsize(2) << 20, 'a');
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
             DocioFormat f;
             f.charset = "KOI8-R";
             return f;
         }(),
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = path("doc.txt");
        write_file(file, c.bytes);
        prefetch_start(file.c_str(), detected());
        c.meanwhile(file);
        DocioText doc;
        const bool given = prefetch_take(file.c_str(), c.asked, doc);
        if (c.given >= 0) {
            EXPECT_EQ(given, c.given == 1);
        }
        if (given) {
            EXPECT_TRUE(doc.text == file_bytes(file)) << "not the file as it is now";
        }
        EXPECT_FALSE(prefetch_take(file.c_str(), c.asked, doc)) << "given twice";
    }
}

} // namespace
