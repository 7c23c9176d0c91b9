// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/watchdog.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// The test's thread writes these three and the watching thread reads them, so they are atomic.
std::atomic<long> test_started{0}; // seconds since the epoch, 0 between tests
std::atomic<const char *> test_name{""};
std::atomic<int> test_limit{0}; // seconds for the running test, 0 for the usual limit

long now() {
    using namespace std::chrono;
    // The steady clock does not jump when the system time is changed.
    return duration_cast<seconds>(steady_clock::now().time_since_epoch()).count();
}

class Watchdog : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo &info) override {
        test_name = info.name();
        test_limit = 0;
        // Stored last: once the watching thread sees a start time, the name and limit belong to
        // this test.
        test_started = now();
    }
    void OnTestEnd(const testing::TestInfo &) override { test_started = 0; }
};

[[noreturn]] void report_hang(int seconds) {
    fprintf(stderr, "\n*** test %s still running after %d s; stacks follow\n", test_name.load(),
            seconds);
    // Standard input is empty, so gdb cannot wait at a prompt.
    std::string cmd = "gdb -p " + std::to_string(getpid()) +
                      " -batch -ex 'thread apply all bt 30' </dev/null 1>&2 2>/dev/null";
    if (system(cmd.c_str()) != 0)
        fprintf(stderr, "(no backtrace: gdb is not available)\n");
    abort();
}

} // namespace

void install_test_watchdog(int seconds) {
    testing::UnitTest::GetInstance()->listeners().Append(new Watchdog);
    std::thread([seconds] {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            long started = test_started;
            const int limit = test_limit ? test_limit.load() : seconds;
            // Whole seconds and a strict comparison: with a limit of 120, a start at 1000 is
            // reported from 1121 on.
            if (started && now() - started > limit)
                report_hang(limit);
        }
    }).detach();
}

void watchdog_allow(int seconds) {
    // Must be called inside the test, since OnTestStart resets the limit to 0.
    test_limit = seconds;
}
