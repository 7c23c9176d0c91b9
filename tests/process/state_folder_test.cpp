// SPDX-License-Identifier: GPL-2.0-or-later
// The state folder as the real program meets it: refused when it is not the user's own, a save
// in place that can keep no copy there asks before it writes, and an ending signal in the middle
// of a long Replace All ends the process at once with its draft.
#include "file/saveguard.h"
#include "support/draft_support.h"
#include "support/process.h"
#include "support/stamps.h"

#include <csignal>
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A copy of old bytes that someone else could have planted: the next start must not offer to
// write them into the user's file while the folder is not the user's own.
TEST(StateFolder, FolderOthersMayWriteIsNotTrusted) {
    const std::string home = make_temp_dir();
    const std::string saves = home + "/vellit/saves";
    ASSERT_EQ(g_mkdir_with_parents(saves.c_str(), 0700), 0);
    const std::string target = make_temp_dir() + "/.profile";
    write_file(target, "the user's own\n");
    {
        OpenFolder folder(saves);
        ASSERT_FALSE(
            saveguard_keep_copy(folder, ended_process_stamp(), target, "planted\n", "x", 1, nullptr)
                .empty());
    }
    const bool root = geteuid() == 0;
    for (const char *how : {"open to all", "another owner"}) {
        SCOPED_TRACE(how);
        if (std::string(how) == "another owner" && !root)
            continue;
        chmod((home + "/vellit").c_str(), std::string(how) == "open to all" ? 0777 : 0700);
        if (std::string(how) == "another owner") {
            ASSERT_EQ(chown((home + "/vellit").c_str(), 65534, 65534), 0);
        }
        VellitProcess p(in_state(home));
        // The title is set once the start-up questions are over: none was asked.
        ASSERT_TRUE(p.wait_title("(Untitled)"));
        EXPECT_TRUE(question_window(p.pid(), p.wait_window()).empty());
        EXPECT_EQ(file_bytes(target), "the user's own\n");
        EXPECT_EQ(folder_names(saves).size(), 1u) << "left as it was";
        p.key("ctrl+q");
        EXPECT_EQ(p.wait_exit(), 0);
    }
}

// Two names for one file make the save rewrite it in place; with a file where the folder of
// copies should be, the user is asked, and Yes writes it all the same.
TEST(StateFolder, SaveInPlaceWithoutCopyAsksFirst) {
    const std::string home = make_temp_dir();
    ASSERT_EQ(g_mkdir_with_parents((home + "/vellit").c_str(), 0700), 0);
    write_file(home + "/vellit/saves", "in the way");
    const std::string dir = make_temp_dir();
    const std::string file = dir + "/linked.txt";
    write_file(file, "old\n");
    ASSERT_EQ(link(file.c_str(), (dir + "/other.txt").c_str()), 0);
    struct stat before;
    ASSERT_EQ(stat(file.c_str(), &before), 0);

    VellitProcess p(in_state(home, {file}));
    ASSERT_TRUE(p.wait_title("linked.txt"));
    p.type("x");
    ASSERT_TRUE(p.wait_title("*linked.txt"));
    p.key("ctrl+s");
    answer_question(p, "Escape"); // Cancel writes nothing
    EXPECT_EQ(file_bytes(file), "old\n");
    EXPECT_EQ(p.title(), "*linked.txt");
    p.key("ctrl+s");
    answer_question(p, "alt+y");
    ASSERT_TRUE(p.wait_title("linked.txt"));
    EXPECT_EQ(file_bytes(dir + "/other.txt"), "xold\n");
    struct stat after;
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    p.key("ctrl+q");
    EXPECT_EQ(p.wait_exit(), 0);
}

// The folders are held from the start: a folder put in the place of the state folder later
// (another user's, where its parent lets them) receives neither a draft nor a save's files.
TEST(StateFolder, FolderPutInItsPlaceAfterTheStartReceivesNothing) {
    const std::string home = make_temp_dir();
    const std::string file = make_temp_dir() + "/doc.txt";
    write_file(file, "old\n");
    ASSERT_EQ(link(file.c_str(), (file + ".other").c_str()), 0); // saved in place, with a copy
    VellitProcess p(in_state(home, {file}));
    ASSERT_TRUE(p.wait_title("doc.txt"));
    p.type("a");
    ASSERT_TRUE(wait_draft_text(home, p.pid(), "aold\n"));

    const std::string top = home + "/vellit";
    ASSERT_EQ(g_rename(top.c_str(), (top + ".held").c_str()), 0);
    // Every file made in the folders put in place is seen, even one removed again at once.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    for (const char *folder : {"/drafts", "/saves"})
        ASSERT_EQ(g_mkdir_with_parents((top + folder).c_str(), 0700), 0);
    for (const char *folder : {"", "/drafts", "/saves"})
        ASSERT_GE(inotify_add_watch(watch, (top + folder).c_str(), IN_CREATE | IN_MOVED_TO), 0);
    p.type("b");
    // The held folder as the drafts' state home would have it.
    const std::string held_home = make_temp_dir();
    ASSERT_EQ(symlink((top + ".held").c_str(), (held_home + "/vellit").c_str()), 0);
    EXPECT_TRUE(wait_draft_text(held_home, p.pid(), "abold\n"));
    p.key("ctrl+s");
    ASSERT_TRUE(p.wait_title("doc.txt"));
    EXPECT_EQ(file_bytes(file + ".other"), "abold\n");
    p.key("ctrl+q");
    EXPECT_EQ(p.wait_exit(), 0);
    char events[4096];
    const ssize_t n = read(watch, events, sizeof events);
    EXPECT_LT(n, 0) << "a file was made in the new folders: "
                    << (n > 0 ? reinterpret_cast<inotify_event *>(events)->name : "");
    close(watch);
    EXPECT_TRUE(folder_names(top + "/drafts").empty());
}

TEST(StateFolder, SignalDuringReplaceAllEndsWithTheDraft) {
    const std::string state = make_temp_dir();
    const std::string file = make_temp_dir() + "/many.txt";
    std::string line;
    for (int i = 0; i < 20; i++)
        line += "ab ";
    std::string text;
    for (int i = 0; i < 40000; i++)
        text += line + "\n";
    write_file(file, text);
    VellitProcess p(in_state(state, {file}));
    ASSERT_TRUE(p.wait_title("many.txt"));
    p.key("ctrl+h");
    // The dialog may stay drawn while the replacing holds up the main loop.
    answer_question(p, "a b Tab c d alt+a Return", false);
    // Replacing 800,000 matches is one step of the main loop; the view then lays the changed
    // lines out again in the background while the closing message is shown.
    ASSERT_TRUE(p.wait_title("*many.txt"));
    kill(p.pid(), SIGTERM);
    EXPECT_EQ(p.wait_exit(5000), 128 + SIGTERM);
    std::string draft;
    ASSERT_TRUE(draft_text_of(state, p.pid(), &draft));
    EXPECT_EQ(draft.size(), text.size());
    EXPECT_EQ(draft.compare(0, 3, "cd "), 0) << "with what was replaced so far";
}

} // namespace
