// SPDX-License-Identifier: GPL-2.0-or-later
// Killed at random moments while typing, the editor always leaves a text it really held, and
// one that is at most 2 s behind the last keystroke (a longer run: bench/run-draft-kills.sh).
#include "support/kill_run.h"

#include <gtest/gtest.h>

TEST(DraftKills, RandomKillsWhileTyping) {
    const KillRunResult r = run_random_kills(20261221, 3, 300, 3500);
    for (const std::string &fault : r.faults)
        ADD_FAILURE() << fault;
    EXPECT_EQ(r.kills, 3);
    EXPECT_EQ(r.never_held, 0);
    EXPECT_EQ(r.too_old, 0);
}
