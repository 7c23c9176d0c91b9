// SPDX-License-Identifier: GPL-2.0-or-later
// Every kind of worker still running when the program ends is stopped and joined first: the
// sanitizers' build sees no access to memory the end releases.
#include "base/worker.h"
#include "file/disk_state.h"
#include "file/docio.h"
#include "file/prefetch.h"
#include "file/recent.h"
#include "support/files.h"
#include "support/temp_folder.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

class WorkerTest : public TempFolderTest {};

TEST_F(WorkerTest, ResultsComeBackToTheOwnerOnly) {
    std::atomic<int> ran{0};
    int delivered = 0;
    const WorkerOwner first = worker_document();
    const guint mine = worker_run(
        "test", first, [&] { ran++; }, [&] { delivered++; });
    worker_wait(mine);
    EXPECT_EQ(delivered, 1);
    const guint dropped = worker_run(
        "test", first, [&] { ran++; }, [&] { delivered += 10; });
    worker_document_replaced();
    worker_wait(dropped);
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(delivered, 1) << "a replaced document's result was delivered";
    EXPECT_FALSE(worker_owner_current(first));
    EXPECT_TRUE(worker_owner_current(WORKER_FOR_PROGRAM));
}

// Every kind of worker running at the end is stopped and joined, and none starts after it. In
// a process of its own: nothing of this program's runs once its workers have stopped.
TEST_F(WorkerTest, EveryKindStopsAtTheEnd) {
    std::string text;
    while (text.size() < (gsize(24) << 20))
        text += "a line of text that the workers read, café\n";
    const std::string file = path("large.txt");
    write_file(file, text);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            g_setenv("XDG_DATA_HOME", path("data").c_str(), TRUE);
            g_set_prgname("vellit");
            g_set_application_name("Vellit");
            prefetch_start(file.c_str(), DocioFormat(), 1000);
            DiskState state{};
            disk_state_take_read(&state, file.c_str());
            recent_add_file(file.c_str(), 30, nullptr);
            std::atomic<bool> stopped{false};
            worker_run("waits", WORKER_FOR_PROGRAM, [&] {
                while (!worker_cancelled())
                    g_usleep(1000);
                stopped = true;
            });
            worker_stop_all();
            const bool late = worker_run("late", WORKER_FOR_PROGRAM, [] {}) != 0;
            _exit(stopped && worker_running() == 0 && !late ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
