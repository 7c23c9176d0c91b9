// SPDX-License-Identifier: GPL-2.0-or-later
// Opening a file from the command line until the window is shown and the process is idle,
// vellit beside the bare GTK+ 2 program, in alternate runs; prints medians and ratios of the
// time and of the peak resident memory (VmHWM). Needs an X display.
//   bench_open_bench VELLIT BARE FILE [CHARSET] [RUNS]
// CHARSET is handed to the bare program, which does not detect one.
#include "quiet_process.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Sample {
    double seconds = 0;
    long hwm_kb = 0;
};

// Runs argv until its window shows and its CPU time stays still for a while.
Sample run_once(const std::vector<std::string> &argv) {
    QuietProcess process(argv);
    Sample s;
    s.seconds = process.wait_shown();
    s.hwm_kb = process.vm_hwm_kb();
    return s;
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
