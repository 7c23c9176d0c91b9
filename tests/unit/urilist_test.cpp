// SPDX-License-Identifier: GPL-2.0-or-later
// Reading dropped URI lists: local files are kept in order, everything else is refused.
#include "base/gptr.h"
#include "file/urilist.h"

#include <gtest/gtest.h>

namespace {

using Strings = std::vector<std::string>;

// Each case compares both result vectors, so an entry that is lost, moved to the other vector or
// put out of order fails. The case name goes into the message because the loop carries on after a
// mismatch.
TEST(UriListRead, LocalFilesAndRefusals) {
    // Read at run time: one case builds a URI whose host part is this machine's own name, which
    // has to count as local just as localhost does.
    const std::string host = g_get_host_name();
    struct Case {
        const char *what;
        std::string list;
        Strings paths;
        Strings refused;
    } cases[] = {
        {"CR LF line ends",
         "file:///tmp/a.txt\r\nfile:///tmp/b.txt\r\n",
         {"/tmp/a.txt", "/tmp/b.txt"},
         {}},
        {"LF line ends, no final one", "file:///tmp/a\nfile:///tmp/b", {"/tmp/a", "/tmp/b"}, {}},
        {"comment lines skipped",
         "# from a file manager\r\nfile:///tmp/a\r\n#file:///tmp/b\r\n",
         {"/tmp/a"},
         {}},
        {"empty lines skipped", "file:///tmp/a\r\n\r\nfile:///tmp/b\r\n", {"/tmp/a", "/tmp/b"}, {}},
        {"escaped blanks kept, also at the end",
         "file:///tmp/my%20notes.txt\r\nfile:///tmp/trailing%20\r\n",
         {"/tmp/my notes.txt", "/tmp/trailing "},
         {}},
        {"this host",
         "file://localhost/tmp/a\r\nfile://" + host + "/tmp/b\r\n",
         {"/tmp/a", "/tmp/b"},
         {}},
        {"other host", "file://otherhost/etc/passwd\r\n", {}, {"file://otherhost/etc/passwd"}},
        {"other schemes",
         "http://example.com/a.txt\r\nsftp://h/x\r\n",
         {},
         {"http://example.com/a.txt", "sftp://h/x"}},
        {"plain absolute path", "/tmp/plain name.txt\r\n", {"/tmp/plain name.txt"}, {}},
        {"relative name", "notes.txt\r\n", {}, {"notes.txt"}},
        {"file URI that does not convert",
         "file:relative\r\nfile:///bad%00byte\r\n",
         {},
         {"file:relative", "file:///bad%00byte"}},
        {"mixed, order kept",
         "file:///tmp/1\r\nhttp://x/\r\nfile:///tmp/2\r\n",
         {"/tmp/1", "/tmp/2"},
         {"http://x/"}},
        {"nothing", "", {}, {}},
        {"ends at a zero byte",
         std::string("file:///tmp/a\r\n\0file:///tmp/b\r\n", 31),
         {"/tmp/a"},
         {}},
    };
    for (const Case &c : cases) {
        // Pointer and length are passed, not a C string, so the list with a zero byte arrives
        // whole: 15 bytes, the zero and 15 more make 31. The entry behind the zero is expected in
        // neither vector.
        UriList got = urilist_read(c.list.data(), c.list.size());
        EXPECT_EQ(got.paths, c.paths) << c.what;
        EXPECT_EQ(got.refused, c.refused) << c.what;
    }
}

// Guards against a list being cut short: 200 entries, f0 to f199, must give 200 paths.
TEST(UriListRead, EveryEntryOfALongListIsRead) {
    std::string list;
    for (int i = 0; i < 200; i++)
        list += "file:///tmp/f" + std::to_string(i) + "\r\n";
    UriList got = urilist_read(list.data(), list.size());
    // An assertion that ends the test, since reading index 199 of a shorter vector would be out of
    // bounds.
    ASSERT_EQ(got.paths.size(), 200u);
    EXPECT_EQ(got.paths[199], "/tmp/f199");
}

} // namespace
