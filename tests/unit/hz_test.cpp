// SPDX-License-Identifier: GPL-2.0-or-later
// HZ read and written by hand: only as it is written is it read, so that it reads back to the
// same bytes.
#include "file/hz.h"

#include "base/gptr.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(Hz, ReadsWhatItWritesOnly) {
    struct Case {
        std::string bytes;
        const char *text; // null: not HZ as it is written
    } cases[] = {
        // As RFC 1843's encoders write it.
        {"~{NRCG=qLlH%9+T0I\"2=#,LlFx:\\:C!#~}\nLinux ~{DZ:K~} 2.6 ~{0f1>~}",
         "我们今天去公园散步，天气很好。\nLinux 内核 2.6 版本"},
        {"a ~~ b", "a ~ b"},
        {"plain", "plain"},
        {"~{DZ:K~}~~", "内核~"},
        {"~{DZ:K", nullptr},       // a run left open
        {"~{DZ:~}", nullptr},      // half a character
        {"~{~}", nullptr},         // an empty run
        {"~{DZ~}~{:K~}", nullptr}, // one run right after another
        {"one~\ntwo", nullptr},    // a joined line, which writing would not give back
        {"~x", nullptr},           // an unknown escape
        {"~", nullptr},
        {"~{\x7F\x21~}", nullptr}, // no GB2312 character
        {"~{DZ \x21~}", nullptr},  // a space in a run
        {"caf\xE9", nullptr},      // a byte beyond ASCII
        {"~{a,b}", nullptr},
    };
    for (const Case &c : cases) {
        HzText read;
        const bool ok = hz_to_utf8(c.bytes.data(), c.bytes.size(), read);
        EXPECT_EQ(ok, c.text != nullptr) << c.bytes;
        if (!ok || !c.text)
            continue;
        EXPECT_EQ(read.text, c.text);
        std::string written;
        ASSERT_TRUE(hz_from_utf8(read.text.data(), read.text.size(), written, nullptr));
        EXPECT_EQ(written, c.bytes);
    }
}

TEST(Hz, TextBeyondGb2312CannotBeWritten) {
    const char *text = "한국어";
    std::string written;
    GErrorOut error;
    EXPECT_FALSE(hz_from_utf8(text, strlen(text), written, error.out()));
    EXPECT_TRUE(g_error_matches(error.get(), G_CONVERT_ERROR, G_CONVERT_ERROR_ILLEGAL_SEQUENCE));
}

} // namespace
