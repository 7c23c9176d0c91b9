// SPDX-License-Identifier: GPL-2.0-or-later
// Kills vellit at random moments while a script types, and prints how far behind the last
// keystroke the kept drafts were.
//   bench/run-draft-kills.sh [BUILD_DIR] [KILLS] [SEED]
#include "support/kill_run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
    const int kills = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    const unsigned seed = argc > 2 ? unsigned(strtoul(argv[2], nullptr, 10)) : 1;
    const KillRunResult r = run_random_kills(seed, kills, 200, 6000);
    for (const std::string &fault : r.faults)
        std::printf("  %s\n", fault.c_str());
    std::vector<double> ages = r.ages;
    std::sort(ages.begin(), ages.end());
    auto at = [&](double q) { return ages.empty() ? 0.0 : ages[size_t(q * (ages.size() - 1))]; };
    std::printf("%d kills (seed %u): %d without a draft yet, %d with everything typed\n", r.kills,
                seed, r.without_draft, r.complete);
    std::printf("  texts the buffer never held: %d (goal 0)\n", r.never_held);
    std::printf("  more than 2 s behind the last keystroke: %d (goal 0)\n", r.too_old);
    std::printf("  behind the last keystroke: median %.2f s, 90%% %.2f s, worst %.2f s\n", at(0.5),
                at(0.9), at(1.0));
    return r.never_held == 0 && r.too_old == 0 && int(r.faults.size()) == 0 ? 0 : 1;
}
