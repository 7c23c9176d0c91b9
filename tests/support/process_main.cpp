// SPDX-License-Identifier: GPL-2.0-or-later
// main() of the process tests: a hung test reports its stacks instead of timing out silently.
#include "support/watchdog.h"

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    install_test_watchdog(180);
    return RUN_ALL_TESTS();
}
