// SPDX-License-Identifier: GPL-2.0-or-later
// The record of the sets chosen by hand: what reads as one, its limits, and the record in the
// state folder, looked up, replaced when damaged, and shared with other processes.
#include "file/charset_memory.h"

#include "support/files.h"
#include "support/state_home.h"

#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <string>

namespace {

const auto *const state_home = ::testing::AddGlobalTestEnvironment(new PrivateStateHome);

constexpr char HEAD[] = "vellit chosen character sets 1\n";

using Choices = std::vector<CharsetChoice>;

std::string record_file() {
    return std::string(g_get_user_state_dir()) + "/vellit/charsets/chosen";
}

TEST(CharsetMemoryRecord, WhatReadsAsARecord) {
    const std::string head = HEAD;
    struct Case {
        std::string data;
        bool ok;
        Choices choices;
    } cases[] = {
        {head, true, {}},
        {head + "KOI8-R /home/u/a.txt\nCP932 /b%20c/%E9\n",
         true,
         {{"/home/u/a.txt", "KOI8-R"}, {"/b c/\xE9", "CP932"}}},
        {head + "ISO-10646/UCS2/ /a\n", true, {{"/a", "ISO-10646/UCS2/"}}},
        // Only as the record writes it: no byte escaped that needs none, capital hex digits.
        {head + "ISO-10646%2FUCS2%2F /a\n", false, {}},
        {head + "KOI8-R /%41\n", false, {}},
        {head + "KOI8-R /%e9\n", false, {}},
        {"", false, {}},
        {"vellit chosen character sets 2\n", false, {}},
        {head + "KOI8-R /a", false, {}},       // cut short
        {head + "KOI8-R\n", false, {}},        // no path
        {head + "KOI8-R a.txt\n", false, {}},  // not absolute
        {head + "KOI8-R /a%00b\n", false, {}}, // a zero byte
        {head + "KOI8-R /a%zz\n", false, {}},  // a bad escape
        {head + "KOI%0A8 /a\n", false, {}},    // a line feed in the set
        {head + " /a\n", false, {}},           // no set
        {head + "KOI8-R /a\nCP1251 /b\nCP932 /a\nEUC-JP /a\n",
         true,
         {{"/b", "CP1251"}, {"/a", "EUC-JP"}}},
        {head + "\n", false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data);
        Choices got{{"/stale", "X"}};
        EXPECT_EQ(charset_memory_parse(c.data.data(), c.data.size(), got), c.ok);
        EXPECT_EQ(got, c.choices);
    }
}

TEST(CharsetMemoryRecord, WrittenAndReadBack) {
    const Choices choices = {{"/a b/%c\xFF\n", "EUC-JP"}, {"/x", "ISO-10646/UCS4/"}};
    const std::string record = charset_memory_format(choices);
    Choices back;
    ASSERT_TRUE(charset_memory_parse(record.data(), record.size(), back));
    EXPECT_EQ(back, choices);
}

// The newest choice goes last and replaces the file's older one; the oldest give way to the
// limits of the number of files and of the record's bytes.
TEST(CharsetMemoryRecord, Limits) {
    Choices c;
    charset_memory_put(c, "/a", "KOI8-R");
    charset_memory_put(c, "/b", "CP1251");
    charset_memory_put(c, "/a", "KOI8-U");
    charset_memory_put(c, "relative", "KOI8-U");
    charset_memory_put(c, "/c", "NAME WITH SPACES");
    EXPECT_EQ(c, (Choices{{"/b", "CP1251"}, {"/a", "KOI8-U"}}));

    for (gsize i = 0; i < CHARSET_MEMORY_LIMIT + 5; i++)
        charset_memory_put(c, "/f" + std::to_string(i), "CP1251");
    ASSERT_EQ(c.size(), CHARSET_MEMORY_LIMIT);
    EXPECT_EQ(c.front().path, "/f5");
    std::string record = charset_memory_format(c);
    Choices back;
    EXPECT_TRUE(charset_memory_parse(record.data(), record.size(), back));
    c.push_back({"/one-more", "CP1251"});
    record = charset_memory_format(c);
    EXPECT_FALSE(charset_memory_parse(record.data(), record.size(), back));

    // Long paths fill the record's bytes before its count.
    Choices longs;
    const std::string name(4000, 'n');
    for (int i = 0; i < 300; i++)
        charset_memory_put(longs, "/" + std::to_string(i) + name, "CP1251");
    record = charset_memory_format(longs);
    EXPECT_LE(record.size(), CHARSET_MEMORY_MAX_BYTES);
    EXPECT_LT(longs.size(), 300u);
    EXPECT_EQ(longs.back().path, "/299" + name);
    EXPECT_TRUE(charset_memory_parse(record.data(), record.size(), back));
}

// A choice is looked up by the file's path however it is spelled, is written when flushed,
// and goes on top of what another process wrote meanwhile. A damaged record is taken for
// none and replaced.
TEST(CharsetMemoryStore, RememberedInTheStateFolder) {
    g_unlink(record_file().c_str());
    charset_memory_remember("/docs/a.txt", "KOI8-R");
    EXPECT_EQ(charset_memory_lookup("/docs/./b/../a.txt"), "KOI8-R");
    EXPECT_EQ(charset_memory_lookup("/docs/b.txt"), "");
    ASSERT_TRUE(charset_memory_flush(nullptr));
    EXPECT_EQ(file_bytes(record_file()), std::string(HEAD) + "KOI8-R /docs/a.txt\n");

    // Another process chose for b.txt.
    write_file(record_file(), std::string(HEAD) + "KOI8-R /docs/a.txt\nCP1251 /docs/b.txt\n");
    EXPECT_EQ(charset_memory_lookup("/docs/b.txt"), "CP1251");
    charset_memory_remember("/docs/c.txt", "EUC-JP");
    write_file(record_file(), std::string(HEAD) + "CP1251 /docs/b.txt\nCP1252 /docs/d.txt\n");
    ASSERT_TRUE(charset_memory_flush(nullptr));
    EXPECT_EQ(file_bytes(record_file()), std::string(HEAD) +
                                             "CP1251 /docs/b.txt\nCP1252 /docs/d.txt\n"
                                             "EUC-JP /docs/c.txt\n");

    write_file(record_file(), std::string(HEAD) + "CP1251 docs/b.txt\n");
    EXPECT_EQ(charset_memory_lookup("/docs/c.txt"), "");
    charset_memory_remember("/docs/e.txt", "CP1250");
    ASSERT_TRUE(charset_memory_flush(nullptr));
    EXPECT_EQ(file_bytes(record_file()), std::string(HEAD) + "CP1250 /docs/e.txt\n");
}

// A read in the set chosen is remembered, one that fell back to another set is not; a save
// in another set makes that one the file's.
TEST(CharsetMemoryStore, NotedAfterReadsAndSaves) {
    DocumentInfo fi;
    fi.path.assign("/docs/read.txt");
    fi.charset.assign("ISO-8859-1");
    fi.disk.loaded.exists = true;
    charset_memory_note_read(&fi, "UTF-8");
    EXPECT_EQ(charset_memory_lookup(fi.path), "");
    charset_memory_note_saved(&fi);
    EXPECT_EQ(charset_memory_lookup(fi.path), "");
    charset_memory_note_read(&fi, "ISO-8859-1");
    EXPECT_EQ(charset_memory_lookup(fi.path), "ISO-8859-1");
    fi.charset.assign("iso-8859-1");
    charset_memory_note_saved(&fi);
    EXPECT_EQ(charset_memory_lookup(fi.path), "ISO-8859-1");
    fi.charset.assign("CP1252");
    charset_memory_note_saved(&fi);
    EXPECT_EQ(charset_memory_lookup(fi.path), "CP1252");
    EXPECT_TRUE(charset_memory_flush(nullptr));
}

} // namespace
