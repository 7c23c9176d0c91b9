// SPDX-License-Identifier: GPL-2.0-or-later
// Throughput of detect_charset on ASCII and UTF-8 text, beside GLib's own UTF-8 validation of
// the same bytes (the least any detection must do); then the check after detection on 20 MB
// files of legacy sets, with the second opinion where the row reads them badly, beside the same
// validation of 20 MB.
#include "file/charset.h"
#include "file/charset_check.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>

namespace {

// Builds the text on the first call for either kind and keeps it in a static map, so later calls
// return the same string. The reference stays valid when the other kind is added, since a std::map
// does not move its elements.
const std::string &sample(bool ascii) {
    static std::map<bool, std::string> texts;
    std::string &t = texts[ascii];
    if (t.empty()) {
        const std::string line = ascii
                                     ? "The quick brown fox jumps over the lazy dog, 0123456789.\n"
                                     : "Größere Äpfel, Съешь же ещё этих булок, 日本語の文章.\n";
        // Whole lines are appended, so the size passes 16 MiB by less than one line and no UTF-8
        // character is cut at the end.
        while (t.size() < (16u << 20))
            t += line;
    }
    return t;
}

void BM_DetectCharset(benchmark::State &state) {
    // Fetched before the timed loop, which keeps the building of the text out of the measurement.
    const std::string &text = sample(state.range(0) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(charset_detect_with(text.c_str(), 0, "UTF-8"));
    // Makes the library work out the bytes_per_second counter that ReportRuns collects.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_GlibValidate(benchmark::State &state) {
    const std::string &text = sample(state.range(0) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(g_utf8_validate(text.c_str(), -1, nullptr));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

// Argument 1 picks the ASCII text and 0 the UTF-8 one; the argument also ends the benchmark's
// name, as in "BM_DetectCharset/1", by which Finalize looks up the rate.
BENCHMARK(BM_DetectCharset)->Arg(1)->Arg(0);
BENCHMARK(BM_GlibValidate)->Arg(1)->Arg(0);

struct CheckCase {
    const char *line;
    const char *set;
    CharsetLocale locale;
};

// 0: read by a set of the row; 1 and 2: by sets outside it.
constexpr CheckCase CHECK_CASES[] = {
    {"Wczoraj wieczorem sąsiad przyniósł nam świeże jabłka z ogrodu.\n",
     "ISO-8859-2",
     {1, "pl_PL.UTF-8", "UTF-8"}},
    {"Wczoraj wieczorem sąsiad przyniósł nam świeże jabłka z ogrodu.\n",
     "IBM852",
     {1, "pl_PL.UTF-8", "UTF-8"}},
    {"Вчера вечером сосед принёс нам свежие яблоки из своего сада.\n",
     "IBM866",
     {4, "ru_RU.UTF-8", "UTF-8"}},
};

const std::string &check_sample(size_t i) {
    static std::map<size_t, std::string> texts;
    std::string &t = texts[i];
    if (t.empty()) {
        // One line is converted and then repeated, which gives the same bytes as converting the
        // whole text because these sets keep no state between characters.
        gchar *line = g_convert(CHECK_CASES[i].line, -1, CHECK_CASES[i].set, "UTF-8", nullptr,
                                nullptr, nullptr);
        while (t.size() < (20u << 20))
            t += line;
        g_free(line);
    }
    return t;
}

void BM_CheckChoose(benchmark::State &state) {
    const CheckCase &c = CHECK_CASES[size_t(state.range(0))];
    const std::string &text = check_sample(size_t(state.range(0)));
    // Detection runs once, outside the loop, so the time measured is that of the check alone.
    const gchar *detected = charset_detect_with(text.c_str(), c.locale.code, c.locale.charset);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            charset_check_choose(text.data(), text.size(), detected, c.locale));
}

// The least an open of 20 MB does: the sentence of case 0 in UTF-8, validated.
void BM_GlibValidate20(benchmark::State &state) {
    // The library may call this function several times while it settles the number of iterations;
    // the static text is built on the first call.
    static const std::string text = [] {
        std::string t;
        while (t.size() < (20u << 20))
            t += CHECK_CASES[0].line;
        return t;
    }();
    for (auto _ : state)
        benchmark::DoNotOptimize(g_utf8_validate(text.data(), gssize(text.size()), nullptr));
}

BENCHMARK(BM_CheckChoose)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlibValidate20)->Unit(benchmark::kMillisecond);

// Prints the usual table, then each detection's speed as a ratio to GLib's validation.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &r : runs) {
            // The 20 MB benchmarks set no byte count, so they have no such counter and are
            // compared by time.
            if (r.counters.count("bytes_per_second"))
                rates_[r.benchmark_name()] = r.counters.at("bytes_per_second");
            // The adjusted time is per iteration in the run's own unit. Dividing by the units in a
            // second and multiplying by 1e3 gives milliseconds: 2500000 ns / 1e9 * 1e3 = 2.5.
            milliseconds_[r.benchmark_name()] =
                r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e3;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const char *arg : {"1", "0"}) {
            // A benchmark left out by a filter has no entry, and operator[] then yields 0; the
            // ratios below test their divisor for that.
            double detect = rates_[std::string("BM_DetectCharset/") + arg];
            double glib = rates_[std::string("BM_GlibValidate/") + arg];
            // This ratio compares speeds, so above 1 means detection is the faster: 8 GB/s against
            // 10 gives 0.80.
            std::printf("%s: detect_charset %.2f GB/s, g_utf8_validate %.2f GB/s, ratio %.2f\n",
                        arg[0] == '1' ? "ASCII" : "UTF-8", detect / 1e9, glib / 1e9,
                        glib > 0 ? detect / glib : 0.0);
        }
        const double validate = milliseconds_["BM_GlibValidate20"];
        for (const char *arg : {"0", "1", "2"}) {
            const double check = milliseconds_[std::string("BM_CheckChoose/") + arg];
            // Here times are compared, so below 1 means the check is the faster: 1 ms against 4
            // gives 0.250. The argument's digit doubles as the index into CHECK_CASES, which holds
            // for single digits.
            std::printf("check of 20 MB of %s: %.3f ms, g_utf8_validate %.3f ms, ratio %.3f\n",
                        CHECK_CASES[arg[0] - '0'].set, check, validate,
                        validate > 0 ? check / validate : 0.0);
        }
    }

  private:
    std::map<std::string, double> rates_;
    std::map<std::string, double> milliseconds_;
};

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return 0;
}
