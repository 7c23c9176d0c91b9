// SPDX-License-Identifier: GPL-2.0-or-later
// The owners of GLib memory.
#include "app/gptr.h"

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

} // namespace
