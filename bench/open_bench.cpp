// SPDX-License-Identifier: GPL-2.0-or-later
// Opening a file from the command line until the window is shown and the process is idle,
// vellit beside the bare GTK+ 2 program, in alternate runs; prints medians and ratios of the
// time and of the peak resident memory (VmHWM). Needs an X display.
//   bench_open_bench VELLIT BARE FILE [CHARSET] [RUNS]
// CHARSET is handed to the bare program, which does not detect one.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <glib.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Sample {
    double seconds = 0;
    long hwm_kb = 0;
};

// User plus system time of a process, in clock ticks.
long cpu_ticks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    size_t close = line.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::vector<std::string> fields;
    std::string field;
    for (size_t i = close + 2; i <= line.size(); i++) {
        if (i == line.size() || line[i] == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += line[i];
        }
    }
    // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
    return fields.size() > 12 ? std::stol(fields[11]) + std::stol(fields[12]) : -1;
}

long vm_hwm_kb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

bool has_window(pid_t pid) {
    std::string cmd =
        "xdotool search --onlyvisible --pid " + std::to_string(pid) + " --name . >/dev/null 2>&1";
    return system(cmd.c_str()) == 0;
}

// Runs argv until its window shows and its CPU time stays still for a while.
Sample run_once(const std::vector<std::string> &argv) {
    constexpr gint64 QUIET_US = 400000;
    gint64 start = g_get_monotonic_time();
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        freopen("/dev/null", "r", stdin);
        execv(args[0], args.data());
        _exit(127);
    }
    bool shown = false;
    long last_ticks = -1;
    gint64 last_change = start;
    for (;;) {
        g_usleep(5000);
        gint64 now = g_get_monotonic_time();
        long ticks = cpu_ticks(pid);
        if (ticks != last_ticks) {
            last_ticks = ticks;
            last_change = now;
        }
        if (!shown)
            shown = has_window(pid);
        if (shown && now - last_change > QUIET_US)
            break;
    }
    Sample s;
    s.seconds = double(last_change - start) / 1e6;
    s.hwm_kb = vm_hwm_kb(pid);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return s;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s VELLIT BARE FILE [CHARSET] [RUNS]\n", argv[0]);
        return 2;
    }
    std::vector<std::string> vellit = {argv[1], argv[3]};
    std::vector<std::string> bare = {argv[2], argv[3]};
    if (argc > 4 && argv[4][0])
        bare.push_back(argv[4]);
    int runs = argc > 5 ? std::atoi(argv[5]) : 5;
    std::vector<double> vt, bt, vm, bm;
    for (int i = 0; i < runs; i++) {
        Sample v = run_once(vellit), b = run_once(bare);
        vt.push_back(v.seconds), vm.push_back(double(v.hwm_kb));
        bt.push_back(b.seconds), bm.push_back(double(b.hwm_kb));
    }
    std::printf("%s: vellit %.3f s %.0f MB, bare %.3f s %.0f MB; time ratio %.3f, memory "
                "ratio %.3f\n",
                argv[3], median(vt), median(vm) / 1024, median(bt), median(bm) / 1024,
                median(vt) / median(bt), median(vm) / median(bm));
    return 0;
}
