// SPDX-License-Identifier: GPL-2.0-or-later
// Kills a vellit at random moments while a script types into it, and checks each time what
// its draft kept: a text the buffer really held, and how far behind the last keystroke it was.
#pragma once

#include <string>
#include <vector>

struct KillRunResult {
    int kills = 0;
    int without_draft = 0;           // killed before a first draft was due: the empty text was kept
    int complete = 0;                // the draft held everything typed
    int never_held = 0;              // texts the buffer never held (must stay 0)
    int too_old = 0;                 // more than max_age_s behind the last keystroke (must stay 0)
    std::vector<double> ages;        // seconds behind the last keystroke, one per kill
    std::vector<std::string> faults; // what went wrong, for the log
};

// kills runs with kill moments drawn from [min_ms, max_ms] by a generator seeded with seed.
KillRunResult run_random_kills(unsigned seed, int kills, int min_ms, int max_ms,
                               double max_age_s = 2.0);
