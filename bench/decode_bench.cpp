// SPDX-License-Identifier: GPL-2.0-or-later
// Turning a file's bytes into the editor's text with the set detected (docio_decode: detection,
// its check, the conversion and the line endings), beside the least a program given the set
// does: UTF-8 validated, or converted from the set, each from a copy of the bytes. Runs in a
// Polish locale, whose rule names ISO-8859-16 for Polish ISO-8859-2, which the check mends, and
// CP1250 for Polish IBM852, which the second opinion mends.
#include "file/docio.h"
#include "ratio_reporter.h"

#include <cstdlib>
#include <map>
#include <string>

namespace {

struct Sample {
    const char *name;
    const char *line;
    const char *set;
    size_t megabytes;
};

constexpr Sample SAMPLES[] = {
    {"utf8_20", "The quick brown fox jumps over the lazy dog; Größe, naïve café, 日本語!\n",
     "UTF-8", 20},
    {"utf8_100", "The quick brown fox jumps over the lazy dog; Größe, naïve café, 日本語!\n",
     "UTF-8", 100},
    {"latin2_20", "Wczoraj wieczorem sąsiad przyniósł nam świeże jabłka z ogrodu.\n", "ISO-8859-2",
     20},
    // No set of the row reads it well: the second opinion names the DOS page.
    {"ibm852_20", "Wczoraj wieczorem sąsiad przyniósł nam świeże jabłka z ogrodu.\n", "IBM852", 20},
};

const std::string &bytes_of(const Sample &s) {
    static std::map<std::string, std::string> files;
    std::string &bytes = files[s.name];
    if (bytes.empty()) {
        gchar *line = g_convert(s.line, -1, s.set, "UTF-8", nullptr, nullptr, nullptr);
        while (bytes.size() < (s.megabytes << 20))
            bytes += line;
        g_free(line);
    }
    return bytes;
}

void BM_Decode(benchmark::State &state, const Sample &s) {
    const std::string &bytes = bytes_of(s);
    for (auto _ : state) {
        DocioText doc;
        if (!docio_decode(bytes, DocioFormat(), "/x/t.txt", doc, nullptr))
            state.SkipWithError("not read");
        benchmark::DoNotOptimize(doc.text.data());
    }
}

void BM_Bare(benchmark::State &state, const Sample &s) {
    const std::string &bytes = bytes_of(s);
    const bool utf8 = std::string(s.set) == "UTF-8";
    for (auto _ : state) {
        std::string copy = bytes;
        if (utf8) {
            benchmark::DoNotOptimize(g_utf8_validate(copy.data(), gssize(copy.size()), nullptr));
            continue;
        }
        gchar *text =
            g_convert(copy.data(), gssize(copy.size()), "UTF-8", s.set, nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(text);
        g_free(text);
    }
}

} // namespace

int main(int argc, char **argv) {
    setenv("LC_ALL", "pl_PL.UTF-8", 1);
    setenv("CHARSET", "UTF-8", 1);
    benchmark::Initialize(&argc, argv);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const Sample &s : SAMPLES) {
        std::string decode = std::string("BM_Decode/") + s.name,
                    bare = "BM_Bare/" + decode.substr(10);
        benchmark::RegisterBenchmark(decode.c_str(), BM_Decode, s)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(bare.c_str(), BM_Bare, s)->Unit(benchmark::kMillisecond);
        pairs.emplace_back(decode, bare);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios(pairs);
    benchmark::Shutdown();
    return 0;
}
