// SPDX-License-Identifier: GPL-2.0-or-later
// A console reporter that remembers each benchmark's time per iteration, so that a program
// can print the ratios of its runs to their bare counterparts at the end.
#pragma once

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                seconds_[run.benchmark_name()] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints "name / base = ratio" for each pair whose two runs were measured.
    void print_ratios(const std::vector<std::pair<std::string, std::string>> &pairs) const {
        std::printf("\nRatios (goal: at most 1.10)\n");
        for (const auto &[name, base] : pairs) {
            auto a = seconds_.find(name), b = seconds_.find(base);
            if (a == seconds_.end() || b == seconds_.end() || b->second <= 0.0)
                continue;
            std::printf("  %-44s / %-36s = %.3f\n", name.c_str(), base.c_str(),
                        a->second / b->second);
        }
    }

  private:
    std::map<std::string, double> seconds_;
};
