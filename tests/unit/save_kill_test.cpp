// SPDX-License-Identifier: GPL-2.0-or-later
// Saves killed outright at many moments of a large write, on both ways a file is saved: by a
// temporary file renamed over it (here a file whose name is 250 bytes long) and in place (a
// file with two hard links). After each kill, what the next start does: the file holds its
// old or its new bytes, or its old bytes are offered back and put back exactly; no temporary
// file is left beside it.
#include "file/safewrite.h"
#include "file/saveguard.h"

#include "base/gptr.h"
#include "support/files.h"
#include "support/save_kill.h"
#include "support/state_home.h"
#include "support/temp_folder.h"

#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const auto *const state_home = ::testing::AddGlobalTestEnvironment(new PrivateStateHome);

using Clock = std::chrono::steady_clock;

std::set<std::string> names(const std::string &dir) {
    return save_kill_names(dir);
}

// How the kills ended, as the next start finds the file.
struct Tally {
    int old_bytes = 0, new_bytes = 0;
    int put_back = 0;        // mixed bytes, the old ones offered back and restored
    int temporaries = 0;     // a temporary file was left beside the file, then removed
    int quiet_copies = 0;    // a copy was left, but the file was wholly old or new
    int mixed_unoffered = 0; // must stay 0
};

class SaveKillTest : public TempFolderTest {
  protected:
    // What the next start does, and whether it left the file whole.
    void next_start(const std::string &path, const std::set<std::string> &expected, Tally &tally) {
        if (names(dir_) != expected)
            tally.temporaries++;
        std::vector<SaveguardCopy> copies = saveguard_sweep(PrivateStateHome::saves());
        EXPECT_EQ(names(dir_), expected) << "no temporary file is left";
        ASSERT_LE(copies.size(), 1u);
        bool mixed = false;
        if (!copies.empty()) {
            const SaveguardFileState state = saveguard_file_state(copies[0]);
            EXPECT_NE(state, SAVEGUARD_FILE_CHANGED) << "a cut write is told from a change";
            if (state == SAVEGUARD_FILE_INTERRUPTED) {
                GErrorOut error;
                ASSERT_TRUE(saveguard_restore(copies[0], error.out())) << error->message;
                EXPECT_EQ(file_bytes(path), old_) << "the old bytes are put back exactly";
                tally.put_back++;
                mixed = true;
            } else {
                saveguard_forget(copies[0].file);
                tally.quiet_copies++;
            }
        }
        EXPECT_TRUE(names(PrivateStateHome::saves().path).empty());
        const std::string now = file_bytes(path);
        if (now == old_) {
            tally.old_bytes += mixed ? 0 : 1;
        } else if (now == new_) {
            tally.new_bytes++;
        } else {
            tally.mixed_unoffered++;
            ADD_FAILURE() << "a mixed file of " << now.size() << " bytes and no copy";
        }
    }

    // Kills spread over the length of a whole save, and kills while the new bytes are being
    // written: early, half-way and late.
    Tally run_kills(const std::string &path, const std::set<std::string> &expected, bool in_place) {
        save_kill_put_in_place(path, old_);
        const Clock::time_point start = Clock::now();
        int status = 0;
        waitpid(save_kill_start(path, new_), &status, 0);
        const Clock::duration whole = Clock::now() - start;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(file_bytes(path), new_);

        Tally tally;
        const int spread = 10;
        const double parts[] = {0.05, 0.5, 0.95};
        // Rewritten in place, the file only grows past its old size with new bytes.
        const off_t from = in_place ? off_t(old_.size()) : 0;
        for (int i = 0; i < spread + 3; i++) {
            save_kill_put_in_place(path, old_);
            if (i < spread)
                save_kill_after(
                    path, new_,
                    std::chrono::duration_cast<Clock::duration>(whole * (i + 0.5) / spread));
            else
                save_kill_at_size(
                    path, new_, from + off_t(double(off_t(new_.size()) - from) * parts[i - spread]),
                    expected);
            next_start(path, expected, tally);
            if (HasFatalFailure() || tally.mixed_unoffered > 0)
                break;
        }
        printf("whole save %.1f ms; old %d, new %d, put back %d, temporaries removed %d, "
               "copies of whole files removed %d\n",
               std::chrono::duration<double, std::milli>(whole).count(), tally.old_bytes,
               tally.new_bytes, tally.put_back, tally.temporaries, tally.quiet_copies);
        return tally;
    }

    // The old text small, so that most of a save in place writes new bytes.
    const std::string old_ = save_kill_text("old", 1 << 20);
    const std::string new_ = save_kill_text("new", 24 << 20);
};

TEST_F(SaveKillTest, RenamedOverFileWithLongName) {
    const std::string name(250, 'k');
    const std::string path = dir_ + "/" + name;
    Tally tally = run_kills(path, {name}, false);
    EXPECT_EQ(tally.mixed_unoffered, 0);
    EXPECT_EQ(tally.put_back, 0) << "a rename never leaves a mixed file";
    EXPECT_GT(tally.temporaries, 0) << "no kill came while the temporary file was written";
}

TEST_F(SaveKillTest, RewrittenInPlaceWithHardLinks) {
    const std::string path = dir_ + "/linked.txt";
    save_kill_put_in_place(path, old_);
    ASSERT_EQ(link(path.c_str(), (dir_ + "/other-name.txt").c_str()), 0);
    Tally tally = run_kills(path, {"linked.txt", "other-name.txt"}, true);
    EXPECT_EQ(tally.mixed_unoffered, 0);
    EXPECT_GT(tally.put_back, 0) << "no kill came while the file was rewritten";
    EXPECT_EQ(file_bytes(dir_ + "/other-name.txt"), file_bytes(path)) << "still one file";
}

// Without a state folder a killed save's temporary file is noted nowhere: the next save in the
// same folder removes it, once it has lain untouched for a while, and leaves a fresh one alone.
TEST_F(SaveKillTest, UnnotedTemporaryGoesAtTheNextSave) {
    const std::string saves = PrivateStateHome::saves().path;
    ASSERT_EQ(chmod(saves.c_str(), 0777), 0); // refused: no note can be kept
    const std::string path = dir_ + "/doc.txt";
    save_kill_put_in_place(path, old_);
    ASSERT_TRUE(save_kill_at_size(path, new_, off_t(new_.size() / 2), {"doc.txt"}));
    std::set<std::string> left = names(dir_);
    ASSERT_EQ(left.size(), 2u) << "the killed save left its temporary file";
    left.erase("doc.txt");
    const std::string temp = dir_ + "/" + *left.begin();

    EXPECT_EQ(safewrite_file((dir_ + "/b.txt").c_str(), "b", 1), SAFEWRITE_OK);
    EXPECT_TRUE(g_file_test(temp.c_str(), G_FILE_TEST_EXISTS)) << "too fresh to tell";
    const struct timeval old_times[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimes(temp.c_str(), old_times), 0);
    EXPECT_EQ(safewrite_file((dir_ + "/b.txt").c_str(), "b", 1), SAFEWRITE_OK);
    ASSERT_EQ(chmod(saves.c_str(), 0700), 0);
    EXPECT_EQ(names(dir_), (std::set<std::string>{"doc.txt", "b.txt"}));
    EXPECT_EQ(file_bytes(path), old_);
}

} // namespace
