// SPDX-License-Identifier: GPL-2.0-or-later
// A file with one very long line: the open until the window is shown and quiet, a key typed at
// the start, and Ctrl+End, each timed until the program is quiet again; vellit beside the bare
// GTK+ 2 view wrapping by character, plain and with the text cut into runs (which it needs to
// wrap a line wider than it can measure), in rotating order. Prints the medians and the
// medians of the per-run ratios. Needs an X display and xdotool.
//   bench_longline_keys VELLIT BARE FILE [RUNS]
#include "quiet_process.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Steps {
    double open = 0, key = 0, end = 0;
};

// Sends keys (xdotool names) to the window and times them until the process is quiet.
double timed_keys(QuietProcess &process, unsigned long window, const char *keys) {
    const std::string cmd = "xdotool windowfocus --sync " + std::to_string(window) +
                            " key --clearmodifiers " + keys + " >/dev/null 2>&1";
    const gint64 since = g_get_monotonic_time();
    if (system(cmd.c_str()) != 0)
        std::fprintf(stderr, "xdotool failed: %s\n", cmd.c_str());
    return process.wait_quiet(since);
}

Steps measure(const std::vector<std::string> &argv) {
    QuietProcess process(argv);
    Steps s;
    s.open = process.wait_shown();
    // Escape closes a dialog the program may have opened over its window, which would take
    // the keys.
    if (system("xdotool key Escape >/dev/null 2>&1") != 0)
        std::fprintf(stderr, "xdotool failed\n");
    const unsigned long window = process.window_id();
    timed_keys(process, window, "ctrl+Home"); // the bare view leaves the cursor at the end
    s.key = timed_keys(process, window, "a");
    s.end = timed_keys(process, window, "ctrl+End");
    return s;
}

// Each run starts with a state folder of its own: a run ends with a kill, and the draft of the
// key typed would be offered back by the next one, in a dialog that takes the keys.
Steps run_once(const std::vector<std::string> &argv) {
    const TempDir state("vellit-bench-state-XXXXXX");
    g_setenv("XDG_STATE_HOME", state.path().c_str(), TRUE);
    return measure(argv);
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s VELLIT BARE FILE [RUNS]\n", argv[0]);
        return 2;
    }
    const std::vector<std::string> programs[] = {
        {argv[1], argv[3]},
        {argv[2], "--font=Monospace 12", "--wrap=char", "--no-blink", argv[3]},
        {argv[2], "--font=Monospace 12", "--wrap=char", "--no-blink", "--runs", argv[3]},
    };
    constexpr int N = 3;
    const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;
    std::vector<double> times[N][3], ratios[N][3];
    for (int i = 0; i < runs; i++) {
        // The order rotates, so that a drift in the machine's load falls on every side.
        Steps s[N];
        for (int p = 0; p < N; p++)
            s[(p + i) % N] = run_once(programs[(p + i) % N]);
        for (int p = 0; p < N; p++) {
            const double t[] = {s[p].open, s[p].key, s[p].end};
            const double v[] = {s[0].open, s[0].key, s[0].end};
            for (int k = 0; k < 3; k++) {
                times[p][k].push_back(t[k]);
                ratios[p][k].push_back(v[k] / std::max(t[k], 1e-3));
            }
        }
    }
    const char *const steps[] = {"open", "key at the start", "Ctrl+End"};
    std::printf("%s, %d runs: vellit, bare view wrapping by character, the same with runs\n",
                argv[3], runs);
    for (int k = 0; k < 3; k++)
        std::printf("  %-17s %7.3f s  %7.3f s  %7.3f s   ratios %.3f  %.3f\n", steps[k],
                    median(times[0][k]), median(times[1][k]), median(times[2][k]),
                    median(ratios[1][k]), median(ratios[2][k]));
    return 0;
}
