// SPDX-License-Identifier: GPL-2.0-or-later
// Telling another program's change of a file from a touch and from the program's own writes.
#include "file/disk_state.h"

#include "base/gptr.h"
#include "support/files.h"
#include "support/temp_folder.h"

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void put(const std::string &path, const std::string &bytes) {
    ASSERT_TRUE(g_file_set_contents(path.c_str(), bytes.data(), gssize(bytes.size()), nullptr));
}

class DiskStateTest : public TempFolderTest {
  protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        file_ = path("doc.txt");
    }
    // The state as the program takes it after reading or writing the file; in_worker as for a
    // large file just read, whose digest a worker takes.
    void take(const std::string &bytes, bool in_worker = false) {
        if (in_worker) {
            disk_state_take_read(&state_, file_.c_str());
            disk_state_settle(&state_); // before the test changes the file
        } else
            disk_state_take(&state_, file_.c_str(), bytes.data(), bytes.size());
    }
    DiskChange check(DiskSince since) { return disk_state_check(&state_, file_.c_str(), since); }
    std::string file_;
    DiskState state_ = {};
};

TEST_F(DiskStateTest, ChangesOfAnotherProgram) {
    const std::string old_bytes = "first line\nsecond line\n";
    struct Case {
        const char *what;
        std::function<void(const std::string &file, const std::string &dir)> change;
        DiskChange want;
    } cases[] = {
        {"same size, other bytes, old times put back",
         [](const std::string &f, const std::string &) {
             struct stat st;
             ASSERT_EQ(stat(f.c_str(), &st), 0);
             int fd = open(f.c_str(), O_WRONLY);
             ASSERT_EQ(pwrite(fd, "F", 1, 0), 1);
             close(fd);
             struct timespec times[2] = {st.st_atim, st.st_mtim};
             ASSERT_EQ(utimensat(AT_FDCWD, f.c_str(), times, 0), 0);
         },
         DISK_CHANGED},
        {"an append",
         [](const std::string &f, const std::string &) {
             FILE *fp = fopen(f.c_str(), "a");
             fputs("third\n", fp);
             fclose(fp);
         },
         DISK_CHANGED},
        {"replaced by rename, same size",
         [](const std::string &f, const std::string &d) {
             put(d + "/tmp", "FIRST LINE\nSECOND LINE\n");
             ASSERT_EQ(rename((d + "/tmp").c_str(), f.c_str()), 0);
         },
         DISK_CHANGED},
        {"replaced by rename, same bytes",
         [&](const std::string &f, const std::string &d) {
             put(d + "/tmp", old_bytes);
             ASSERT_EQ(rename((d + "/tmp").c_str(), f.c_str()), 0);
         },
         DISK_SAME},
        {"deleted", [](const std::string &f, const std::string &) { unlink(f.c_str()); },
         DISK_MISSING},
        {"touched",
         [](const std::string &f, const std::string &) {
             struct timespec later[2] = {{0, UTIME_NOW}, {2000000000, 5}};
             ASSERT_EQ(utimensat(AT_FDCWD, f.c_str(), later, 0), 0);
         },
         DISK_SAME},
        {"nothing", [](const std::string &, const std::string &) {}, DISK_SAME},
    };
    for (bool in_worker : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(in_worker ? "digest taken by a worker" : "digest taken at once");
            put(file_, old_bytes);
            take(old_bytes, in_worker);
            c.change(file_, dir_);
            EXPECT_EQ(check(DISK_SINCE_SEEN), c.want) << c.what;
            // Seen once: the look at focus-in does not report it again; a save still does.
            EXPECT_EQ(check(DISK_SINCE_SEEN), DISK_SAME) << c.what;
            EXPECT_EQ(check(DISK_SINCE_LOADED), c.want) << c.what;
        }
    }
}

TEST_F(DiskStateTest, OwnWritesAndNewNames) {
    // A name not yet written: nothing to tell, until another program creates the file.
    take("");
    EXPECT_EQ(check(DISK_SINCE_LOADED), DISK_SAME);
    put(file_, "theirs");
    EXPECT_EQ(check(DISK_SINCE_SEEN), DISK_CHANGED);

    // The program's own write is taken as the new state.
    put(file_, "ours, longer");
    take("ours, longer");
    EXPECT_EQ(check(DISK_SINCE_SEEN), DISK_SAME);
    EXPECT_EQ(check(DISK_SINCE_LOADED), DISK_SAME);

    // Gone and back with the same bytes: the same document.
    unlink(file_.c_str());
    EXPECT_EQ(check(DISK_SINCE_SEEN), DISK_MISSING);
    put(file_, "ours, longer");
    EXPECT_EQ(check(DISK_SINCE_SEEN), DISK_SAME);

    // Untitled, or forgotten: never a change.
    disk_state_clear(&state_);
    put(file_, "other");
    EXPECT_EQ(check(DISK_SINCE_LOADED), DISK_SAME);
    EXPECT_EQ(disk_state_check(&state_, nullptr, DISK_SINCE_LOADED), DISK_SAME);
}

TEST_F(DiskStateTest, FifoInThePlaceIsAChangeNotARead) {
    put(file_, "");
    take(""); // the size the FIFO shows too
    unlink(file_.c_str());
    ASSERT_EQ(mkfifo(file_.c_str(), 0644), 0);
    EXPECT_EQ(check(DISK_SINCE_LOADED), DISK_CHANGED); // without a read that would block
}

} // namespace
