// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/kill_run.h"

#include "support/draft_support.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <atomic>
#include <csignal>
#include <glib.h>
#include <random>
#include <thread>

namespace {

const char *const WORDS[] = {"kept", "draft", "of", "the", "text", "typed", "so", "far"};

double now_s() {
    return double(g_get_monotonic_time()) / G_USEC_PER_SEC;
}

// One word as sent: the characters from..to of the whole typed text, and when.
struct Sent {
    size_t from, to;
    double start, end;
};

struct Typing {
    std::string text;
    std::vector<Sent> sent;
};

// Types words until killed is set.
Typing type_until(const std::atomic<bool> &killed, std::mt19937 &rng) {
    Typing t;
    while (!killed && t.text.size() < 4000) {
        const std::string word = std::string(WORDS[rng() % 8]) + " ";
        const double start = now_s();
        run_command({"xdotool", "type", "--delay", "12", word});
        t.sent.push_back({t.text.size(), t.text.size() + word.size(), start, now_s()});
        t.text += word;
    }
    return t;
}

// How far the kept text (the first kept characters typed) lags behind the last keystroke:
// from the moment it stopped being the buffer's text (at the latest when the word holding
// the next character began) to the last keystroke before the kill. It errs on the long side.
double age_of(size_t kept, const Typing &t, double killed_at) {
    if (kept >= t.text.size() || t.sent.empty())
        return 0.0;
    double superseded = t.sent.back().start;
    for (const Sent &s : t.sent)
        if (kept < s.to) {
            superseded = s.start;
            break;
        }
    double last = t.sent.front().start;
    for (const Sent &s : t.sent)
        if (s.start < killed_at)
            last = std::min(s.end, killed_at);
    return std::max(0.0, last - superseded);
}

} // namespace

KillRunResult run_random_kills(unsigned seed, int kills, int min_ms, int max_ms, double max_age_s) {
    KillRunResult result;
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> delay(min_ms, max_ms);
    for (int k = 0; k < kills; k++) {
        const TempDir state("vellit-proc-XXXXXX"); // outlives the process, which writes in it
        VellitProcess::Options options;
        options.state_home = state.path();
        VellitProcess p(options);
        if (!p.wait_title("(Untitled)")) {
            result.faults.push_back("run " + std::to_string(k) + ": no window");
            continue;
        }
        run_command({"xdotool", "windowactivate", "--sync", p.wait_window()});
        std::atomic<bool> killed{false};
        double killed_at = 0;
        const int after_ms = delay(rng);
        std::thread killer([&] {
            g_usleep(gulong(after_ms) * 1000);
            killed_at = now_s();
            kill(p.pid(), SIGKILL);
            killed = true;
        });
        const Typing typed = type_until(killed, rng);
        killer.join();
        p.wait_exit();

        std::string kept;
        if (!draft_text_of(options.state_home, p.pid(), &kept))
            result.without_draft++;
        result.kills++;
        if (typed.text.compare(0, kept.size(), kept) != 0) {
            result.never_held++;
            result.faults.push_back("run " + std::to_string(k) + ": kept \"" + kept +
                                    "\", typed \"" + typed.text + "\"");
            continue;
        }
        const double age = age_of(kept.size(), typed, killed_at);
        result.ages.push_back(age);
        if (kept.size() == typed.text.size())
            result.complete++;
        if (age > max_age_s) {
            result.too_old++;
            result.faults.push_back("run " + std::to_string(k) + ": kept text " +
                                    std::to_string(age) + " s behind, killed after " +
                                    std::to_string(after_ms) + " ms");
        }
    }
    return result;
}
