// SPDX-License-Identifier: GPL-2.0-or-later
// Throughput of detect_charset on ASCII and UTF-8 text, beside GLib's own UTF-8 validation of
// the same bytes (the least any detection must do).
#include "file/charset.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>

namespace {

// Builds each text on first use and keeps it in the static map, so later benchmarks reuse it and
// the returned reference stays valid.
const std::string &sample(bool ascii) {
    static std::map<bool, std::string> texts;
    std::string &t = texts[ascii];
    if (t.empty()) {
        const std::string line = ascii
                                     ? "The quick brown fox jumps over the lazy dog, 0123456789.\n"
                                     : "Größere Äpfel, Съешь же ещё этих булок, 日本語の文章.\n";
        // Whole lines are added until 16 MiB is reached, so no multibyte character is cut: the
        // 57-byte ASCII line is repeated 294338 times, giving 16777266 bytes.
        while (t.size() < (16u << 20))
            t += line;
    }
    return t;
}

void BM_DetectCharset(benchmark::State &state) {
    const std::string &text = sample(state.range(0) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(charset_detect_with(text.c_str(), 0, "UTF-8"));
    // Sets the bytes_per_second counter that RatioReporter reads; without it, at() there would
    // throw.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_GlibValidate(benchmark::State &state) {
    const std::string &text = sample(state.range(0) != 0);
    // The length of -1 makes GLib scan up to the terminating NUL, so the text must hold no NUL of
    // its own.
    for (auto _ : state)
        benchmark::DoNotOptimize(g_utf8_validate(text.c_str(), -1, nullptr));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

// The argument picks the text, 1 for ASCII and 0 for UTF-8, and becomes the name's suffix, as in
// BM_DetectCharset/1, which Finalize looks up.
BENCHMARK(BM_DetectCharset)->Arg(1)->Arg(0);
BENCHMARK(BM_GlibValidate)->Arg(1)->Arg(0);

// Prints the usual table, then each detection's speed as a ratio to GLib's validation.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &r : runs)
            rates_[r.benchmark_name()] = r.counters.at("bytes_per_second");
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const char *arg : {"1", "0"}) {
            // A benchmark left out by a filter reads as 0 here, and the ratio then prints as 0.00
            // instead of dividing by zero.
            double detect = rates_[std::string("BM_DetectCharset/") + arg];
            double glib = rates_[std::string("BM_GlibValidate/") + arg];
            std::printf("%s: detect_charset %.2f GB/s, g_utf8_validate %.2f GB/s, ratio %.2f\n",
                        arg[0] == '1' ? "ASCII" : "UTF-8", detect / 1e9, glib / 1e9,
                        glib > 0 ? detect / glib : 0.0);
        }
    }

  private:
    std::map<std::string, double> rates_;
};

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return 0;
}
