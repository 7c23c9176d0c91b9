// SPDX-License-Identifier: GPL-2.0-or-later
// State folders and process stamps: a stamp names one process, not whichever reuses its id.
#include "file/statedir.h"

#include "base/gptr.h"
#include "support/stamps.h"
#include "support/temp_dir.h"

#include <cstring>
#include <functional>

#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(ProcessStamp, OwnProcessIsAlive) {
    ProcessStamp own = statedir_own_stamp();
    EXPECT_EQ(own.pid, getpid());
    EXPECT_NE(own.start_time, 0u);
    EXPECT_TRUE(statedir_stamp_alive(own));
}

TEST(ProcessStamp, SameIdWithOtherStartTimeIsNotAlive) {
    ProcessStamp other = statedir_own_stamp();
    other.start_time += 1;
    EXPECT_FALSE(statedir_stamp_alive(other));
}

TEST(ProcessStamp, EndedProcessIsNotAlive) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(0);
    ProcessStamp stamp;
    stamp.pid = child;
    // Reaped, its id names no process any more (or a different one, with another start time).
    waitpid(child, nullptr, 0);
    stamp.start_time = 1;
    EXPECT_FALSE(statedir_stamp_alive(stamp));
}

// A process killed but not yet reaped by its parent (a zombie) has ended.
TEST(ProcessStamp, UnreapedProcessIsNotAlive) {
    WaitingProcess child;
    EXPECT_TRUE(statedir_stamp_alive(child.stamp()));
    child.end_unreaped();
    EXPECT_FALSE(statedir_stamp_alive(child.stamp()));
}

// A forked child is a process of its own: what it leaves behind is not taken for its parent's.
TEST(ProcessStamp, ForkedChildHasItsOwnStamp) {
    const ProcessStamp parent = statedir_own_stamp();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string text = statedir_stamp_to_string(statedir_own_stamp());
        _exit(write(fds[1], text.data(), text.size()) == ssize_t(text.size()) ? 0 : 1);
    }
    close(fds[1]);
    char buf[64] = {};
    ssize_t n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    waitpid(child, nullptr, 0);
    ASSERT_GT(n, 0);
    ProcessStamp stamp;
    ASSERT_TRUE(statedir_stamp_from_string(buf, &stamp)) << buf;
    EXPECT_EQ(stamp.pid, child);
    EXPECT_FALSE(stamp == parent);
    EXPECT_FALSE(statedir_stamp_alive(stamp));
    EXPECT_EQ(statedir_own_stamp(), parent);
}

TEST(ProcessStamp, TextRoundTripAndRejects) {
    ProcessStamp in{4242, 987654321};
    ProcessStamp out;
    ASSERT_TRUE(statedir_stamp_from_string(statedir_stamp_to_string(in).c_str(), &out));
    EXPECT_EQ(out, in);
    for (const char *bad :
         {"", "-", "12", "12-", "-5", "a-1", "1-b", "0-5", "1-2-3", "99999999999-1"})
        EXPECT_FALSE(statedir_stamp_from_string(bad, &out)) << bad;
    EXPECT_FALSE(statedir_stamp_from_string(nullptr, &out));
}

// Folders are made private, below XDG_STATE_HOME; GLib reads that variable once per process, so
// the check runs in a child.
TEST(StateFolder, MadePrivateUnderStateHome) {
    const TempDir home("vellit-state-XXXXXX");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        g_setenv("XDG_STATE_HOME", home.path().c_str(), TRUE);
        std::string folder = statedir_folder("drafts", nullptr).path;
        GCharPtr want(g_build_filename(home.path().c_str(), "vellit", "drafts", nullptr));
        struct stat st;
        bool ok =
            folder == want.get() && g_stat(folder.c_str(), &st) == 0 && (st.st_mode & 0777) == 0700;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(StateFolder, UnmakeableFolderReportsError) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        g_setenv("XDG_STATE_HOME", "/dev/null/state", TRUE);
        GErrorOut err;
        std::string folder = statedir_folder("drafts", err.out()).path;
        _exit(folder.empty() && err ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A folder that is not the user's own is refused before anything is kept in it: one that
// others may write, one of another owner, a link of another user's; a link of the user's own
// to a private folder is used.
TEST(StateFolder, OnlyThePrivateFolderIsTrusted) {
    const TempDir top("vellit-trust-XXXXXX");
    const std::string &base = top.path();
    const bool root = geteuid() == 0;
    const struct Case {
        const char *what;
        std::function<void(const std::string &vellit)> make;
        bool trusted;
    } cases[] = {
        {"made here", [](const std::string &) {}, true},
        {"open to all",
         [](const std::string &v) { g_mkdir(v.c_str(), 0700), chmod(v.c_str(), 0777); }, false},
        {"open drafts",
         [](const std::string &v) {
             g_mkdir_with_parents((v + "/drafts").c_str(), 0700);
             chmod((v + "/drafts").c_str(), 0770);
         },
         false},
        {"own link",
         [&](const std::string &v) {
             g_mkdir((v + ".real").c_str(), 0700);
             symlink((v + ".real").c_str(), v.c_str());
         },
         true},
        {"another owner",
         [&](const std::string &v) {
             g_mkdir(v.c_str(), 0700);
             if (root && chown(v.c_str(), 65534, 65534) != 0)
                 ADD_FAILURE();
         },
         !root},
        {"another's link",
         [&](const std::string &v) {
             g_mkdir((v + ".real").c_str(), 0700);
             symlink((v + ".real").c_str(), v.c_str());
             if (root && lchown(v.c_str(), 65534, 65534) != 0)
                 ADD_FAILURE();
         },
         !root},
    };
    int i = 0;
    for (const Case &c : cases) {
        const std::string home = base + "/" + std::to_string(i++);
        g_mkdir(home.c_str(), 0755);
        c.make(home + "/vellit");
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            g_setenv("XDG_STATE_HOME", home.c_str(), TRUE);
            GErrorOut error;
            const std::string folder = statedir_folder("drafts", error.out()).path;
            struct stat st;
            const bool made =
                !folder.empty() && stat(folder.c_str(), &st) == 0 && (st.st_mode & 0777) == 0700;
            _exit(made ? 0 : error && strstr(error->message, "vellit") ? 1 : 2);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << c.what;
        EXPECT_EQ(WEXITSTATUS(status), c.trusted ? 0 : 1) << c.what;
    }
}

// Once checked, the folder is held: one put in its place later takes nothing, and a record is
// replaced whole. Only a folder that has been removed is looked for anew, and checked again.
TEST(StateFolder, HeldFolderIsKeptWhenAnotherIsPutInItsPlace) {
    const TempDir home("vellit-held-XXXXXX");
    const std::string top = home.path() + "/vellit";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        g_setenv("XDG_STATE_HOME", home.path().c_str(), TRUE);
        const StateFolder held = statedir_folder("records", nullptr);
        bool ok = !held.empty() && statedir_replace_file(held, "a", "one", nullptr);
        ok = ok && g_rename(top.c_str(), (top + ".moved").c_str()) == 0 &&
             g_mkdir_with_parents((top + "/records").c_str(), 0700) == 0;
        const StateFolder again = statedir_folder("records", nullptr);
        ok = ok && again.fd == held.fd && statedir_replace_file(again, "a", "two", nullptr);
        std::string moved, swapped;
        ok = ok && g_file_test((top + "/records").c_str(), G_FILE_TEST_IS_DIR) &&
             statedir_list(again) == std::vector<std::string>{"a"} &&
             g_file_test((top + ".moved/records/a").c_str(), G_FILE_TEST_EXISTS);
        ok = ok && statedir_read_file(StateFile{again, "a"}, 100, &moved, nullptr, nullptr) &&
             moved == "two" && !g_file_test((top + "/records/a").c_str(), G_FILE_TEST_EXISTS);
        // Removed: the folder now at the place is checked and taken.
        remove_temp_tree(top + ".moved", &swapped);
        const StateFolder anew = statedir_folder("records", nullptr);
        ok = ok && !anew.empty() && statedir_replace_file(anew, "a", "three", nullptr) &&
             g_file_test((top + "/records/a").c_str(), G_FILE_TEST_EXISTS);
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The record heading every file of the state folders, and the forms that are refused.
TEST(StateRecord, FieldsAndBodyOrRefusal) {
    struct Case {
        std::string data;
        bool ok;
        std::string fields; // "key:value;" for each field seen
        size_t body_at;
    } cases[] = {
        {"m 1\na=1\nb=x=y\n\nBODY", true, "a:1;b:x=y;", 15},
        {"m 1\n\nBODY", true, "", 5},
        {"m 1\na=\n\n", true, "a:;", 8},
        {"m 2\na=1\n\nBODY", false, "", 0},   // another magic
        {"m 1\na=1\nBODY", false, "a:1;", 0}, // no empty line ends the record
        {"m 1\nnoequals\n\n", false, "", 0},
        {"m 1\nbad=1\n\n", false, "", 0}, // refused by the field reader
        {"m", false, "", 0},
    };
    for (const Case &c : cases) {
        std::string seen;
        gsize body_at = 0;
        auto field = [&](const std::string &key, const char *value) {
            if (key == "bad")
                return false;
            seen += key + ":" + value + ";";
            return true;
        };
        bool ok = statedir_parse_record(c.data.data(), c.data.size(), "m 1\n", field, &body_at);
        EXPECT_EQ(ok, c.ok) << c.data;
        if (c.ok) {
            EXPECT_EQ(seen, c.fields) << c.data;
            EXPECT_EQ(body_at, c.body_at) << c.data;
        }
    }
}
