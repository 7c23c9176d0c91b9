// SPDX-License-Identifier: GPL-2.0-or-later
// The guards of a save in the state folder: notes of temporary files and copies of old bytes,
// what a later start removes or offers back, and putting old bytes back.
#include "file/saveguard.h"

#include "base/gptr.h"
#include "support/files.h"
#include "support/stamps.h"
#include "support/temp_folder.h"

#include "support/save_kill.h"

#include <functional>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/stat.h>

namespace {

// Plays both sides of an interrupted save without running one: the helpers leave notes,
// temporaries and copies under the stamp of a chosen process, and the tests then act as the next
// start. Whether that process still runs decides what saveguard_sweep may touch. The sweep returns
// records of the copies left behind, and these records are what the tests go on to judge, adopt,
// restore or set aside. Notes and copies live in folder_, held open as saves_, while the documents
// they name live in docs_, so each folder's contents can be checked apart.
class SaveguardTest : public TempFolderTest {
  protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        folder_ = path("saves");
        docs_ = path("docs");
        // The mode matters: a state folder open to other users is refused, and then no note or
        // copy could be kept.
        ASSERT_EQ(g_mkdir(folder_.c_str(), 0700), 0);
        ASSERT_EQ(g_mkdir(docs_.c_str(), 0700), 0);
        saves_ = statedir_open_folder(folder_, nullptr);
        ASSERT_FALSE(saves_.empty());
    }
    void TearDown() override {
        // Closed before the base class clears up, while the folder it holds still exists.
        statedir_close(saves_);
        TempFolderTest::TearDown();
    }
    static std::set<std::string> names(const std::string &dir) { return folder_names(dir); }
    std::string doc(const std::string &name) const { return docs_ + "/" + name; }
    // A temporary noted by owner, created as the save would create it.
    std::string noted_temp(const ProcessStamp &owner) {
        std::string temp = saveguard_temp_name(docs_);
        // The note comes before the file, so a process killed between the two leaves a note
        // without a file, never a file that no note names.
        EXPECT_FALSE(saveguard_note_temp(saves_, owner, temp, nullptr).empty());
        write_file(temp, "half a save");
        return temp;
    }
    // Keeps a copy as a save by owner would just before writing. Both the old and the new bytes
    // are passed in, so target need not exist; the new ones are needed so that a half-written file
    // can later be told from a changed one. Returns the path of the copy itself, not of the
    // target.
    std::string copy_for(const ProcessStamp &owner, const std::string &target,
                         const std::string &old_bytes, const std::string &new_bytes) {
        GErrorOut error;
        const StateFile copy = saveguard_keep_copy(saves_, owner, target, old_bytes,
                                                   new_bytes.data(), new_bytes.size(), error.out());
        EXPECT_FALSE(copy.empty()) << (error ? error->message : "");
        return copy.path();
    }
    std::string folder_, docs_;
    StateFolder saves_;
};

TEST_F(SaveguardTest, TemporaryNamesHaveOneLengthAndDiffer) {
    const std::string a = saveguard_temp_name(docs_), b = saveguard_temp_name(docs_);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.size(), b.size());
    GCharPtr base(g_path_get_basename(a.c_str()));
    EXPECT_EQ(base.get()[0], '.') << "hidden";
    // The name is made from the folder alone, so it stays short however long the document's own
    // name is; a suffix added to a name of 250 bytes could pass the file system's limit.
    EXPECT_LE(strlen(base.get()), 20u);
    GCharPtr dir(g_path_get_dirname(a.c_str()));
    EXPECT_EQ(dir.get(), docs_);
    GCharPtr relative_dir(g_path_get_dirname(saveguard_temp_name("docs").c_str()));
    EXPECT_TRUE(g_path_is_absolute(relative_dir.get())) << "a note must name it from anywhere";
}

// What an ended process left is cleaned up; a running one's files are left alone.
TEST_F(SaveguardTest, SweepRemovesOnlyWhatEndedProcessesLeft) {
    // Has to outlive the sweep below, since its files are spared only while it runs.
    WaitingProcess live;
    const ProcessStamp dead = ended_process_stamp();
    const std::string live_temp = noted_temp(live.stamp());
    const std::string dead_temp = noted_temp(dead);
    const std::string live_copy = copy_for(live.stamp(), doc("a.txt"), "old a", "new a");
    const std::string dead_copy = copy_for(dead, doc("b.txt"), "old b", "new b");
    // Killed, but not reaped by its parent: ended all the same.
    WaitingProcess zombie;
    // An unreaped process still has its process number, so a check for the number alone would take
    // it for a running one and its copy would never be offered.
    zombie.end_unreaped();
    const std::string zombie_copy = copy_for(zombie.stamp(), doc("c.txt"), "old c", "new c");
    // An unfinished copy, and a note naming a file that no save would have made.
    const std::string stamp = statedir_stamp_to_string(dead);
    // Carries the stamp of an ended process but stops in the middle of its record, so the sweep
    // has to remove it and not offer it.
    write_file(folder_ + "/" + stamp + ".AAAAAAAA.part", "vellit old bytes 1\npath=");
    write_file(doc("precious.txt"), "mine");
    // The note is well placed and its owner has ended, yet the name in it is not of the form
    // saveguard_temp_name gives. The sweep may drop the note but must not delete the file it
    // points to.
    write_file(folder_ + "/" + stamp + ".BBBBBBBB.temp", doc("precious.txt"));
    write_file(folder_ + "/unrelated", "x");

    std::vector<SaveguardCopy> copies = saveguard_sweep(saves_);
    ASSERT_EQ(copies.size(), 2u);
    // The order in which the sweep returns copies is not relied on; the swap puts the dead
    // process's copy first for the checks below.
    if (copies[0].owner == zombie.stamp())
        std::swap(copies[0], copies[1]);
    EXPECT_EQ(copies[1].file.path(), zombie_copy);
    EXPECT_EQ(copies[0].file.path(), dead_copy);
    EXPECT_EQ(copies[0].owner, dead);
    EXPECT_EQ(copies[0].target, doc("b.txt"));
    EXPECT_EQ(copies[0].length, 5u);
    EXPECT_NEAR(double(copies[0].time), double(g_get_real_time() / G_USEC_PER_SEC), 60.0);

    GCharPtr live_base(g_path_get_basename(live_temp.c_str()));
    // The dead process's temporary is missing from this set, which shows that its note was
    // followed.
    EXPECT_EQ(names(docs_), (std::set<std::string>{live_base.get(), "precious.txt"}));
    GCharPtr live_copy_base(g_path_get_basename(live_copy.c_str()));
    GCharPtr dead_copy_base(g_path_get_basename(dead_copy.c_str()));
    std::set<std::string> left = names(folder_);
    EXPECT_EQ(left.count(live_copy_base.get()), 1u);
    EXPECT_EQ(left.count(dead_copy_base.get()), 1u);
    EXPECT_EQ(left.count("unrelated"), 1u);
    // Eight entries went in. Three are gone: the dead process's note, the unfinished copy and the
    // note naming precious.txt.
    EXPECT_EQ(left.size(), 5u) << "the live note, the three copies and the unrelated file";
}

// The record of a copy kept for old_bytes before new_bytes were written.
SaveguardCopy record_of(const StateFolder &folder, const std::string &old_bytes,
                        const std::string &new_bytes) {
    // The path is only recorded and never opened, so it need not exist.
    const StateFile file = saveguard_keep_copy(folder, ended_process_stamp(), "/x/f.txt", old_bytes,
                                               new_bytes.data(), new_bytes.size(), nullptr);
    const std::string bytes = file_bytes(file.path());
    SaveguardCopy copy;
    gsize at = 0;
    EXPECT_TRUE(saveguard_parse_record(bytes.data(), bytes.size(), &copy, &at));
    // The record outlives its file: the comparisons need only the parsed fields and the old bytes,
    // which the caller still has.
    saveguard_forget(file);
    return copy;
}

// What the file holds when the next start looks: only a write cut where a kill cuts it (at a
// page's end) counts as interrupted; whatever else is there was written since.
TEST_F(SaveguardTest, FileBytesAgainstCopy) {
    // The new text is shorter than the old, 12338 bytes against 20580, so a finished write that is
    // not yet cut to length still ends in the last 8242 old bytes.
    const std::string old_bytes = save_kill_text("old", 5 * 4096 + 100);
    const std::string new_bytes = save_kill_text("new", 3 * 4096 + 50);
    const std::string short_old = "old\n";
    const std::string big_old = save_kill_text("old", 9 << 20),
                      big_new = save_kill_text("new", 9 << 20);
    const SaveguardCopy copy = record_of(saves_, old_bytes, new_bytes);
    const SaveguardCopy grows = record_of(saves_, short_old, new_bytes);
    const SaveguardCopy big = record_of(saves_, big_old, big_new);
    // The row cut at 3 * block + 4096 stops inside a block only if a block is longer than one
    // page; otherwise it would test nothing new.
    ASSERT_GT(big.block, 4096u) << "a large file has blocks of several pages";
    SaveguardCopy unblocked = copy; // as kept by a version that wrote no blocks
    // Without blocks a cut write cannot be told from a later change. The same bytes that count as
    // interrupted for copy must therefore count as changed here, so that nobody's later work is
    // taken for a broken save.
    unblocked.block = 0;
    unblocked.new_blocks.clear();
    // Builds the file a kill leaves after at bytes: new bytes up to there, then whatever the old
    // file held from the same offset on. With at 8192 that is 8192 new and 12388 old bytes, so the
    // length is still the old 20580. Past the old end nothing follows.
    auto cut = [](const std::string &n, const std::string &o, size_t at) {
        return n.substr(0, at) + (at < o.size() ? o.substr(at) : "");
    };
    std::string touched_tail = cut(new_bytes, old_bytes, 8192);
    // One flipped bit keeps the length, so only comparing the contents can reveal the change. The
    // three touched texts place it in the old tail, in the new head and in the last byte of a
    // large file.
    touched_tail[touched_tail.size() - 10] ^= 1;
    std::string touched_head = cut(new_bytes, old_bytes, 8192);
    touched_head[10] ^= 1;
    std::string big_touched = cut(big_new, big_old, 3 * big.block + 4096);
    big_touched[big_touched.size() - 1] ^= 1;
    // The cut must fall on a multiple of 4096: 8192 counts as interrupted, 5000 and 8000 do not.
    // The length must fit as well. A rewrite in place leaves the old tail standing, so 4096 new
    // bytes alone are no cut write of the 20580-byte file, while 8192 new bytes over the four-byte
    // old text are, because nothing old reaches that far.
    const struct Case {
        const char *what;
        const SaveguardCopy &copy;
        std::string old, now;
        SaveguardFileState want;
    } cases[] = {
        {"old", copy, old_bytes, old_bytes, SAVEGUARD_FILE_OLD},
        {"new", copy, old_bytes, new_bytes, SAVEGUARD_FILE_NEW},
        {"cut after two pages", copy, old_bytes, cut(new_bytes, old_bytes, 8192),
         SAVEGUARD_FILE_INTERRUPTED},
        {"written, not yet cut to length", copy, old_bytes,
         new_bytes + old_bytes.substr(new_bytes.size()), SAVEGUARD_FILE_INTERRUPTED},
        {"cut inside a page", copy, old_bytes, cut(new_bytes, old_bytes, 5000),
         SAVEGUARD_FILE_CHANGED},
        {"old tail changed", copy, old_bytes, touched_tail, SAVEGUARD_FILE_CHANGED},
        {"new head changed", copy, old_bytes, touched_head, SAVEGUARD_FILE_CHANGED},
        {"other bytes, old length", copy, old_bytes, std::string(old_bytes.size(), 'x'),
         SAVEGUARD_FILE_CHANGED},
        {"new cut short", copy, old_bytes, new_bytes.substr(0, 4096), SAVEGUARD_FILE_CHANGED},
        {"longer than both", copy, old_bytes, old_bytes + "more", SAVEGUARD_FILE_CHANGED},
        {"grown past the old end", grows, short_old, new_bytes.substr(0, 8192),
         SAVEGUARD_FILE_INTERRUPTED},
        {"grown, inside a page", grows, short_old, new_bytes.substr(0, 8000),
         SAVEGUARD_FILE_CHANGED},
        {"large, cut inside a block", big, big_old, cut(big_new, big_old, 3 * big.block + 4096),
         SAVEGUARD_FILE_INTERRUPTED},
        {"large, old tail changed", big, big_old, big_touched, SAVEGUARD_FILE_CHANGED},
        {"record without blocks", unblocked, old_bytes, cut(new_bytes, old_bytes, 8192),
         SAVEGUARD_FILE_CHANGED},
    };
    for (const Case &c : cases)
        EXPECT_EQ(saveguard_bytes_state(c.now, c.old, c.copy), c.want) << c.what;
}

// What is at the path decides before the bytes do; nothing there is opened in a way that waits.
TEST_F(SaveguardTest, FileStateAtThePath) {
    const std::string target = doc("f.txt");
    copy_for(ended_process_stamp(), target, "old", "new");
    std::vector<SaveguardCopy> copies = saveguard_sweep(saves_);
    ASSERT_EQ(copies.size(), 1u);
    const struct Case {
        const char *what;
        // A function, not a ready file, because all rows share one path and each must set it up
        // just before its own check. The link row points to a file holding exactly the new bytes,
        // so following the link would wrongly give the new state.
        std::function<void()> make;
        SaveguardFileState want;
    } cases[] = {
        {"new", [&] { write_file(target, "new"); }, SAVEGUARD_FILE_NEW},
        {"gone", [] {}, SAVEGUARD_FILE_GONE},
        {"fifo", [&] { mkfifo(target.c_str(), 0600); }, SAVEGUARD_FILE_NOT_REGULAR},
        {"folder", [&] { g_mkdir(target.c_str(), 0700); }, SAVEGUARD_FILE_NOT_REGULAR},
        {"link",
         [&] { write_file(doc("g.txt"), "new"), symlink(doc("g.txt").c_str(), target.c_str()); },
         SAVEGUARD_FILE_NOT_REGULAR},
    };
    for (const Case &c : cases) {
        // Clears what the row before left, be it a file, a FIFO, an empty folder or a link; a link
        // goes without its target. On the first row there is nothing to remove and the failure is
        // ignored.
        g_remove(target.c_str());
        c.make();
        EXPECT_EQ(saveguard_file_state(copies[0]), c.want) << c.what;
    }
}

// The old bytes go back into the same file, so its other names see them too.
TEST_F(SaveguardTest, RestorePutsOldBytesBackInPlace) {
    std::string old_bytes = "line one\r\nzero \0 byte\n";
    old_bytes += std::string(100000, 'z');
    const std::string target = doc("linked.txt");
    write_file(target, "new text, then the old tail");
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    ASSERT_EQ(link(target.c_str(), doc("other.txt").c_str()), 0);
    struct stat before;
    ASSERT_EQ(stat(target.c_str(), &before), 0);

    const ProcessStamp dead = ended_process_stamp();
    copy_for(dead, target, old_bytes, "new text");
    std::vector<SaveguardCopy> copies = saveguard_sweep(saves_);
    ASSERT_EQ(copies.size(), 1u);
    GErrorOut error;
    // The copy now carries the stamp of a running process, so no other start will offer it, and
    // the same record still leads to it for the restore.
    ASSERT_TRUE(saveguard_adopt(copies[0], statedir_own_stamp(), error.out()));
    EXPECT_TRUE(saveguard_sweep(saves_).empty()) << "an adopted copy is this process's own";
    ASSERT_TRUE(saveguard_restore(copies[0], error.out())) << error->message;

    EXPECT_EQ(file_bytes(doc("other.txt")), old_bytes);
    struct stat after;
    ASSERT_EQ(stat(target.c_str(), &after), 0);
    // The same inode shows that the file was rewritten and not replaced by a rename, which would
    // have cut it off from other.txt.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_TRUE(names(folder_).empty()) << "the copy goes once its bytes are back";
}

TEST_F(SaveguardTest, AdoptedByOneStartOnly) {
    const ProcessStamp dead = ended_process_stamp();
    copy_for(dead, doc("x.txt"), "old", "new");
    std::vector<SaveguardCopy> first = saveguard_sweep(saves_);
    // Two equal records stand for two starts that swept at the same moment, before either adopted
    // the copy. The first adoption wins; the second must fail with an error, or both would offer
    // the same old bytes.
    std::vector<SaveguardCopy> second = first;
    ASSERT_EQ(first.size(), 1u);
    WaitingProcess other;
    EXPECT_TRUE(saveguard_adopt(first[0], other.stamp(), nullptr));
    GErrorOut error;
    EXPECT_FALSE(saveguard_adopt(second[0], statedir_own_stamp(), error.out()));
    EXPECT_TRUE(error);
}

// A damaged copy is never written over the file.
TEST_F(SaveguardTest, DamagedCopyIsNotRestored) {
    const std::string target = doc("t.txt");
    write_file(target, "as it is");
    const ProcessStamp dead = ended_process_stamp();
    const std::string copy = copy_for(dead, target, "the old text", "new");
    std::vector<SaveguardCopy> copies = saveguard_sweep(saves_);
    ASSERT_EQ(copies.size(), 1u);
    std::string bytes = file_bytes(copy);
    // Damaged after the sweep, so the record in copies[0] still describes the whole copy. The
    // restore has to check the copy again before it touches the target, because a rewrite in place
    // cannot be undone.
    write_file(copy, bytes.substr(0, bytes.size() - 3));
    GErrorOut error;
    EXPECT_FALSE(saveguard_restore(copies[0], error.out()));
    EXPECT_TRUE(error);
    EXPECT_EQ(file_bytes(target), "as it is");
    EXPECT_TRUE(g_file_test(copy.c_str(), G_FILE_TEST_EXISTS)) << "kept for the user";

    write_file(copy, "not a copy at all");
    EXPECT_TRUE(saveguard_sweep(saves_).empty());
}

// A held folder removed meanwhile takes no files.
TEST_F(SaveguardTest, CopyInFolderThatCannotBeWrittenFails) {
    OpenFolder gone(path("gone"));
    // Removing the folder while it is held makes new files fail even for root, whom a read-only
    // mode would not stop.
    ASSERT_EQ(g_rmdir(path("gone").c_str()), 0);
    GErrorOut error;
    EXPECT_TRUE(
        saveguard_keep_copy(gone, statedir_own_stamp(), doc("a"), "old", "new", 3, error.out())
            .empty());
    EXPECT_TRUE(error);
    EXPECT_TRUE(saveguard_note_temp(gone, statedir_own_stamp(), saveguard_temp_name(docs_), nullptr)
                    .empty());
}

// FIFOs where a copy, a note or the file should be never block: the start would hang.
TEST_F(SaveguardTest, FifosAreNeitherReadNorWritten) {
    const std::string stamp = statedir_stamp_to_string(ended_process_stamp());
    // Both names have the form the sweep looks for and belong to an ended process, so it cannot
    // pass them over by name. A plain open for reading would wait here until some process opened
    // the FIFO for writing.
    ASSERT_EQ(mkfifo((folder_ + "/" + stamp + ".AAAAAAAA.old").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((folder_ + "/" + stamp + ".BBBBBBBB.temp").c_str(), 0600), 0);
    const std::string target = doc("f.txt");
    copy_for(ended_process_stamp(), target, "old", "new");
    std::vector<SaveguardCopy> copies = saveguard_sweep(saves_);
    ASSERT_EQ(copies.size(), 1u);
    // Put there only after the sweep, so the restore itself meets it. The restore must fail and
    // keep the copy, which still holds the only old bytes.
    ASSERT_EQ(mkfifo(target.c_str(), 0600), 0);
    GErrorOut error;
    EXPECT_FALSE(saveguard_restore(copies[0], error.out()));
    ASSERT_TRUE(error);
    EXPECT_TRUE(g_file_test(copies[0].file.path().c_str(), G_FILE_TEST_EXISTS));
    const std::string aside = saveguard_set_aside(copies[0], nullptr).name;
    EXPECT_TRUE(g_str_has_suffix(aside.c_str(), ".aside")) << aside;
    EXPECT_TRUE(saveguard_sweep(saves_).empty()) << "set aside, never offered again";
}

// A record that another user put into the folder names no file of this user's.
TEST_F(SaveguardTest, OnlyTheUsersOwnCopiesAreOffered) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    const std::string copy = copy_for(ended_process_stamp(), doc("f.txt"), "planted", "x");
    // The owner has ended and the record is whole, so the file's ownership is the one thing that
    // keeps it from being offered.
    ASSERT_EQ(chown(copy.c_str(), 65534, 65534), 0);
    EXPECT_TRUE(saveguard_sweep(saves_).empty());
}

// A save of the file makes every copy of its older bytes out of date, but a live save's.
TEST_F(SaveguardTest, SavedFileForgetsItsCopies) {
    WaitingProcess live;
    const std::string mine = copy_for(statedir_own_stamp(), doc("a.txt"), "old", "new");
    const std::string dead = copy_for(ended_process_stamp(), doc("a.txt"), "old", "new");
    const std::string running = copy_for(live.stamp(), doc("a.txt"), "old", "new");
    const std::string other = copy_for(statedir_own_stamp(), doc("b.txt"), "old", "new");
    // This process's own copy goes although the process runs, since the save that makes it out of
    // date is its own. Another running process may be in the middle of writing and still need its
    // copy, and the copy for b.txt concerns a different file.
    saveguard_forget_copies_of(saves_, doc("a.txt"));
    for (const std::string &f : {mine, dead})
        EXPECT_FALSE(g_file_test(f.c_str(), G_FILE_TEST_EXISTS)) << f;
    for (const std::string &f : {running, other})
        EXPECT_TRUE(g_file_test(f.c_str(), G_FILE_TEST_EXISTS)) << f;
}

} // namespace
