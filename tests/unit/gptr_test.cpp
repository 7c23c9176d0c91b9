// SPDX-License-Identifier: GPL-2.0-or-later
// The owners of GLib memory.
#include "base/gptr.h"

#include <gtest/gtest.h>
#include <type_traits>

namespace {

// A copy of a received error would free it a second time.
static_assert(!std::is_copy_constructible_v<GErrorOut>);
static_assert(!std::is_copy_assignable_v<GErrorOut>);

void fail_with(GError **error, const char *message) {
    g_set_error_literal(error, G_FILE_ERROR, G_FILE_ERROR_NOENT, message);
}

// Under the sanitizers a leak or a second free fails this test.
TEST(GErrorOut, ReceivesAgainAfterClear) {
    GErrorOut error;
    EXPECT_FALSE(error);
    fail_with(error.out(), "first");
    ASSERT_TRUE(error);
    EXPECT_STREQ(error->message, "first");
    error.clear();
    EXPECT_FALSE(error);
    fail_with(error.out(), "second");
    EXPECT_STREQ(error->message, "second");
}

// Each holder frees only its own bytes: under the sanitizers a second free fails this test.
TEST(GCharString, CopiesHoldTheirOwnBytes) {
    GCharString a;
    EXPECT_EQ(a.get(), nullptr);
    a = g_strdup("first");
    GCharString b = a;
    EXPECT_NE(a.get(), b.get());
    a.assign("second");
    EXPECT_STREQ(b, "first");
    b = a;
    a = nullptr;
    EXPECT_STREQ(b, "second");
    GCharString c = std::move(b);
    EXPECT_STREQ(c, "second");
}

} // namespace
