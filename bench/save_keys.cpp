// SPDX-License-Identifier: GPL-2.0-or-later
// Saving a large document: the file opened, a key typed at its start, then Ctrl+S, vellit
// beside the bare GTK+ 2 program saving as a bare editor does (gtk_text_buffer_get_text, then
// g_file_set_contents), in rotating order, each run on a fresh copy of the file. Measured from
// the key Ctrl+S: the title without its "*" (saved), the file holding the new bytes (a new
// file renamed into place), and the memory added during the save (the peak resident memory
// from the key on, above what was resident before it). Prints the medians and the medians of
// the per-run ratios vellit / bare. Needs an X display with a window manager, and xdotool.
//   bench_save_keys VELLIT BARE FILE [RUNS]
#include "quiet_process.h"
#include "support/temp_dir.h"
#include "window_title.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr gint64 POLL_US = 200;
constexpr gint64 GIVE_UP_US = 60 * G_USEC_PER_SEC;
// The draft a key starts is written about 1.5 s after it: the save is measured after that.
constexpr gulong AFTER_KEY_US = 2500000;

struct Steps {
    double titled = -1, on_disk = -1, memory = -1; // ms, ms, MB
};

long status_kb(pid_t pid, const char *field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(strlen(field)));
    return -1;
}

// The peak resident memory starts again from what is resident now.
void reset_peak(pid_t pid) {
    std::ofstream out("/proc/" + std::to_string(pid) + "/clear_refs");
    out << "5";
}

void keys(unsigned long window, const char *names) {
    const std::string cmd = "xdotool windowfocus --sync " + std::to_string(window) +
                            " key --clearmodifiers " + names + " >/dev/null 2>&1";
    if (system(cmd.c_str()) != 0)
        std::fprintf(stderr, "xdotool failed: %s\n", cmd.c_str());
}

Steps measure(Display *dpy, const std::vector<std::string> &argv, const std::string &file) {
    QuietProcess process(argv);
    Steps s;
    process.wait_shown();
    const unsigned long window = process.window_id();
    keys(window, "ctrl+Home a");
    g_usleep(AFTER_KEY_US);
    process.wait_quiet(g_get_monotonic_time());
    struct stat before;
    stat(file.c_str(), &before);
    const long resident = status_kb(process.pid(), "VmRSS:");
    reset_peak(process.pid());
    // The window is focused first, so that only the key itself is timed.
    const std::string focus = "xdotool windowfocus --sync " + std::to_string(window);
    if (system(focus.c_str()) != 0)
        std::fprintf(stderr, "xdotool failed: %s\n", focus.c_str());
    const std::string cmd = "xdotool key --clearmodifiers ctrl+s >/dev/null 2>&1";
    const gint64 t0 = g_get_monotonic_time();
    if (system(cmd.c_str()) != 0)
        std::fprintf(stderr, "xdotool failed: %s\n", cmd.c_str());
    for (gint64 now = t0; now - t0 < GIVE_UP_US && (s.titled < 0 || s.on_disk < 0);
         now = g_get_monotonic_time()) {
        struct stat st;
        // The key typed before added one byte.
        if (s.on_disk < 0 && stat(file.c_str(), &st) == 0 && st.st_ino != before.st_ino &&
            st.st_size == before.st_size + 1)
            s.on_disk = double(now - t0) / 1e3;
        if (s.titled < 0 && window_title(dpy, window).rfind('*', 0) != 0)
            s.titled = double(now - t0) / 1e3;
        g_usleep(POLL_US);
    }
    process.wait_quiet(g_get_monotonic_time());
    s.memory = double(process.vm_hwm_kb() - resident) / 1024;
    return s;
}

// Each run has a state folder of its own, so that no draft of an earlier run is offered, and
// a fresh copy of the file.
Steps run_once(Display *dpy, std::vector<std::string> argv, const std::string &original) {
    const TempDir dir("vellit-bench-save-XXXXXX");
    g_setenv("XDG_STATE_HOME", dir.path().c_str(), TRUE);
    GCharPtr base(g_path_get_basename(original.c_str()));
    const std::string file = dir.path() + "/" + base.get();
    const std::string copy = "cp '" + original + "' '" + file + "'";
    if (system(copy.c_str()) != 0)
        std::fprintf(stderr, "failed: %s\n", copy.c_str());
    argv.push_back(file);
    return measure(dpy, argv, file);
}

double range_low(std::vector<double> v) {
    return *std::min_element(v.begin(), v.end());
}
double range_high(std::vector<double> v) {
    return *std::max_element(v.begin(), v.end());
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s VELLIT BARE FILE [RUNS]\n", argv[0]);
        return 2;
    }
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    const std::vector<std::string> programs[] = {
        {argv[1]},
        {argv[2], "--font=Monospace 12", "--save"},
    };
    const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 5;
    constexpr int K = 3;
    std::vector<double> times[2][K], ratios[K];
    for (int i = 0; i < runs; i++) {
        // The order alternates, so that a drift in the machine's load falls on both sides.
        Steps s[2];
        for (int p = 0; p < 2; p++)
            s[(p + i) % 2] = run_once(dpy, programs[(p + i) % 2], argv[3]);
        for (int p = 0; p < 2; p++) {
            const double v[K] = {s[p].titled, s[p].on_disk, s[p].memory};
            for (int k = 0; k < K; k++)
                times[p][k].push_back(v[k]);
        }
        const double a[K] = {s[0].titled, s[0].on_disk, s[0].memory};
        const double b[K] = {s[1].titled, s[1].on_disk, s[1].memory};
        for (int k = 0; k < K; k++)
            ratios[k].push_back(a[k] / std::max(b[k], 1e-3));
        std::printf("run %d: saved %.0f / %.0f ms, on disk %.0f / %.0f ms, memory +%.0f / +%.0f "
                    "MB\n",
                    i + 1, a[0], b[0], a[1], b[1], a[2], b[2]);
        std::fflush(stdout);
    }
    const char *const measures[K] = {"key to saved title (ms)", "key to bytes on disk (ms)",
                                     "memory added (MB)"};
    std::printf("%s, %d runs: median vellit, median bare, median ratio (range)\n", argv[3], runs);
    for (int k = 0; k < K; k++)
        std::printf("  %-26s %8.1f %8.1f   %.2f (%.2f-%.2f)\n", measures[k], median(times[0][k]),
                    median(times[1][k]), median(ratios[k]), range_low(ratios[k]),
                    range_high(ratios[k]));
    XCloseDisplay(dpy);
    return 0;
}
