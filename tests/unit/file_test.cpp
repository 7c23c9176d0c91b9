// SPDX-License-Identifier: GPL-2.0-or-later
// File names, the writability test and the safe writing of a document's bytes, without a
// display. Permission cases run as an unprivileged user in a child when the tests run as root.
#include "file/filename.h"
#include "file/safewrite.h"
#include "file/saveguard.h"

#include "base/gptr.h"
#include "support/files.h"
#include "support/state_home.h"
#include "support/temp_folder.h"

#include <csignal>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

// The tests put files into a temporary folder, call a file helper, and then compare bytes, mode,
// inode, links and folder names with what was there before. A changed inode shows that a save
// replaced the file by renaming, an unchanged one that it was rewritten in place. Cases that
// depend on permissions go through a forked child, from which only a small exit status comes back,
// so checks on strings are made inside the child. The state folder is shared by all the tests, so
// its mode and owner must be put back after a test changes them.
constexpr uid_t NOBODY = 65534;

// Registered while statics are initialised, so the private state folder is in place before the
// first test runs. GoogleTest owns the object and deletes it.
const auto *const state_home = ::testing::AddGlobalTestEnvironment(new PrivateStateHome);

// What saves have left in the state folder.
std::set<std::string> guards_left() {
    // An empty set is how the tests see that a save has removed its copy of the old bytes.
    return folder_names(saveguard_folder(nullptr).path);
}

class FileTest : public TempFolderTest {
  protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        // Write permission matters as well as search permission, because a save by renaming makes
        // its temporary file in this folder. Unlike a mode given to mkdir, chmod's is not cut down
        // by the umask.
        chmod(dir_.c_str(), 0777); // reachable by the unprivileged child
    }
    std::set<std::string> entries() const { return folder_names(dir_); }
};

// Written in place: GLib's own writer cannot make its temporary file beside the longest names.
void put(const std::string &path, const std::string &bytes, mode_t mode = 0644) {
    FILE *f = fopen(path.c_str(), "wb");
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_TRUE(f) << path;
    EXPECT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    ASSERT_EQ(fclose(f), 0);
    // Opening with "wb" keeps the mode of an existing file and cuts that of a new one by the
    // umask, so the mode is set explicitly. It comes after the writing, so that even 0444 can be
    // asked for.
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

struct stat stat_of(const std::string &path) {
    // Zeroed so that a failed stat hands back defined values, since EXPECT lets the test continue.
    struct stat st = {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st;
}

SafeWriteResult save(const std::string &path, const std::string &bytes) {
    // The length is passed explicitly, so the bytes need no terminating nul.
    return safewrite_file(path.c_str(), bytes.data(), bytes.size());
}

// Runs fn in a child, set up by prepare; returns fn's result (-1 when the child died).
int in_child(const std::function<void()> &prepare, const std::function<int()> &fn) {
    pid_t pid = fork();
    if (pid == 0) {
        prepare();
        // _exit skips the exit handlers and stdio buffers inherited from the parent, which would
        // otherwise run or be flushed twice. Only the low eight bits of the result reach the
        // parent.
        _exit(fn());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // An exit status lies between 0 and 255, so -1 cannot be confused with a result of fn.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Root may write anything, so permission cases run as nobody.
int unprivileged(const std::function<int()> &fn) {
    // An ordinary user is already bound by permissions, so no child is needed and fn runs in this
    // process.
    if (geteuid() != 0)
        return fn();
    // The state folder is trusted only by its owner.
    PrivateStateHome::give_to(NOBODY, NOBODY);
    const int result = in_child(
        [] {
            // The group goes first: once the user id is no longer root's, changing the group would
            // be refused. A failure exits with 99, which no caller expects as a result.
            if (setgid(NOBODY) != 0 || setuid(NOBODY) != 0)
                _exit(99);
        },
        fn);
    // The child has been waited for by now, so the folder can go back to root for later saves made
    // by this process.
    PrivateStateHome::give_to(0, 0);
    return result;
}

TEST_F(FileTest, ParseFileUri) {
    // Relative names are expected to be resolved against the current folder, so the wanted result
    // is built from it.
    GCharPtr cwd(g_get_current_dir());
    const std::string here = cwd.get();
    struct Case {
        const char *arg;
        const char *want; // null: no path
    } cases[] = {
        {"file:///tmp/a%20b.txt", "/tmp/a b.txt"},       {"/abs/name.txt", "/abs/name.txt"},
        {"/abs//./name.txt", "/abs/name.txt"},           {"file:not-a-uri", nullptr},
        {"file://elsewhere.example/tmp/a.txt", nullptr}, {"http://example.org/a.txt", nullptr},
    };
    for (const Case &c : cases) {
        GCharPtr got(parse_file_uri(c.arg));
        if (c.want) {
            EXPECT_STREQ(got.get(), c.want) << c.arg;
        } else {
            EXPECT_FALSE(got) << c.arg;
        }
    }
    // The second name contains "file:" but does not begin with it, so it is an ordinary relative
    // name, whereas "file:not-a-uri" above yields no path.
    for (const char *relative : {"rel/name.txt", "notes file:1.txt"}) {
        GCharPtr got(parse_file_uri(relative));
        EXPECT_EQ(std::string(got.get()), here + "/" + relative);
    }
}

TEST_F(FileTest, DisplayNameDecoration) {
    put(path("plain.txt"), "x");
    put(path("locked.txt"), "x", 0444);
    // The pipe's mode lets its owner write, so the angle brackets expected for it come from its
    // kind and not from its permissions.
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0666), 0);
    struct Case {
        const char *name; // null: untitled
        gboolean decorate;
        const char *want;
    } cases[] = {
        {nullptr, FALSE, "Untitled"},
        {nullptr, TRUE, "(Untitled)"},
        {"missing.txt", TRUE, "(missing.txt)"},
        {"missing.txt", FALSE, "missing.txt"},
        {"plain.txt", TRUE, "plain.txt"},
        {"locked.txt", FALSE, "locked.txt"},
        {"pipe", TRUE, "<pipe>"},
    };
    for (const Case &c : cases) {
        std::string p = c.name ? path(c.name) : "";
        // An untitled document is passed as a null pointer, not as an empty string. The string p
        // has to outlive the call because c_str() points into it.
        GCharPtr got(get_file_basename(c.name ? p.c_str() : nullptr, c.decorate));
        EXPECT_STREQ(got.get(), c.want);
    }
    EXPECT_FALSE(g_file_test(path("missing.txt").c_str(), G_FILE_TEST_EXISTS))
        << "a missing file is not created by the title";
    std::string locked = path("locked.txt");
    // Root could write a 0444 file, so the decorated title is asked for as an ordinary user. The
    // comparison happens in the child, which can return 0 or 1 but not the text.
    EXPECT_EQ(unprivileged([&] {
                  GCharPtr got(get_file_basename(locked.c_str(), TRUE));
                  return std::string(got.get()) == "<locked.txt>" ? 0 : 1;
              }),
              0);
}

TEST_F(FileTest, DisplayNameOfBadlyEncodedPathIsUtf8) {
    // The byte E9 would begin a longer UTF-8 sequence, but a full stop follows it, so the path is
    // not valid UTF-8. No such file has to exist for its name to be shown.
    GCharPtr got(get_file_basename(path("caf\xE9.txt").c_str(), FALSE));
    EXPECT_TRUE(g_utf8_validate(got.get(), -1, nullptr));
}

TEST_F(FileTest, CheckFileWritable) {
    std::string fresh = path("fresh.txt");
    EXPECT_EQ(check_file_writable(fresh.c_str()), 1);
    EXPECT_FALSE(g_file_test(fresh.c_str(), G_FILE_TEST_EXISTS)) << "the probe creates nothing";
    put(fresh, "x");
    // Writing or truncating would move the modification time, and a change of mode would move the
    // change time, so comparing both shows that the probe left an existing file alone.
    struct stat before = stat_of(fresh);
    EXPECT_EQ(check_file_writable(fresh.c_str()), 1);
    struct stat after = stat_of(fresh);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
    EXPECT_EQ(check_file_writable(path("no-folder/new.txt").c_str()), 0);
    // A FIFO without a reader would block an open for appending.
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0666), 0);
    EXPECT_EQ(check_file_writable(path("pipe").c_str()), 0);
    // This device takes writes from anybody, so the expected 0 is not a matter of permissions.
    EXPECT_EQ(check_file_writable("/dev/zero"), 0);

    put(path("locked.txt"), "x", 0444);
    ASSERT_EQ(mkdir(path("closed").c_str(), 0555), 0);
    std::string locked = path("locked.txt"), inside = path("closed/new.txt");
    EXPECT_EQ(unprivileged([&] {
                  // Both answers travel in one exit status: 10 would mean that only the locked
                  // file passed, 1 only the new name in the closed folder, 11 both. Zero needs
                  // both to be refused.
                  return check_file_writable(locked.c_str()) * 10 +
                         check_file_writable(inside.c_str());
              }),
              0);
}

TEST_F(FileTest, SaveReplacesContentsAndKeepsMode) {
    for (mode_t mode : {0600, 0640, 0755}) {
        std::string p = path("doc.txt");
        put(p, "old contents", mode);
        ASSERT_EQ(save(p, "new"), SAFEWRITE_OK);
        EXPECT_EQ(file_bytes(p), "new");
        // The mask drops the file type and keeps the permission, set-id and sticky bits.
        EXPECT_EQ(stat_of(p).st_mode & 07777, mode);
        EXPECT_EQ(entries(), std::set<std::string>{"doc.txt"}) << "no temporary file is left";
    }
}

TEST_F(FileTest, SaveNewFileTakesUmaskMode) {
    // With the mask fixed at 022 a new file gets 0666 less 022, which is 0644. The umask belongs
    // to the whole process, so it is restored at once, and the save is checked with EXPECT so that
    // a failure cannot skip that.
    mode_t mask = umask(022);
    EXPECT_EQ(save(path("new.txt"), "text\n"), SAFEWRITE_OK);
    umask(mask);
    EXPECT_EQ(file_bytes(path("new.txt")), "text\n");
    EXPECT_EQ(stat_of(path("new.txt")).st_mode & 07777, 0644u);
}

TEST_F(FileTest, SaveThroughSymbolicLinkReplacesTarget) {
    ASSERT_EQ(mkdir(path("real").c_str(), 0777), 0);
    put(path("real/target.txt"), "old", 0600);
    // A relative target is resolved from the folder that holds the link, not from the current one.
    // With the next line this makes a chain: link2.txt, link.txt, real/target.txt.
    ASSERT_EQ(symlink("real/target.txt", path("link.txt").c_str()), 0);
    ASSERT_EQ(symlink("link.txt", path("link2.txt").c_str()), 0);
    ASSERT_EQ(symlink("real/absent.txt", path("dangling.txt").c_str()), 0);

    ASSERT_EQ(save(path("link2.txt"), "new"), SAFEWRITE_OK);
    ASSERT_EQ(save(path("dangling.txt"), "created"), SAFEWRITE_OK);

    struct stat st;
    for (const char *link : {"link.txt", "link2.txt", "dangling.txt"}) {
        // lstat looks at the link itself; stat_of would follow it and report the target.
        ASSERT_EQ(lstat(path(link).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << link << " is still a link";
    }
    EXPECT_EQ(file_bytes(path("real/target.txt")), "new");
    EXPECT_EQ(stat_of(path("real/target.txt")).st_mode & 07777, 0600u);
    EXPECT_EQ(file_bytes(path("real/absent.txt")), "created");
}

TEST_F(FileTest, SaveKeepsHardLinks) {
    // The old text has 22 bytes and the new one 5, so a rewrite that did not cut the file would
    // leave a tail of old text behind.
    put(path("a.txt"), "a rather long old text", 0640);
    ASSERT_EQ(link(path("a.txt").c_str(), path("b.txt").c_str()), 0);
    ino_t inode = stat_of(path("a.txt")).st_ino;
    ASSERT_EQ(save(path("a.txt"), "short"), SAFEWRITE_OK);
    // Reading through the other name shows that the shared inode was written. A rename would have
    // left b.txt with the old bytes.
    EXPECT_EQ(file_bytes(path("b.txt")), "short");
    struct stat st = stat_of(path("a.txt"));
    EXPECT_EQ(st.st_ino, inode);
    EXPECT_EQ(st.st_nlink, 2u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(), (std::set<std::string>{"a.txt", "b.txt"}));
    EXPECT_TRUE(guards_left().empty()) << "the copy of the old bytes goes with the save";
}

// The temporary name does not grow with the file's name, so even the longest name a folder
// takes is saved by renaming.
TEST_F(FileTest, LongestNamesAreSavedByRenaming) {
    // A name of 255 bytes is the usual limit on Linux file systems, so nothing can be appended to
    // it to form a temporary name.
    for (size_t length : {248u, 250u, 255u}) {
        const std::string name(length, 'n');
        const std::string p = path(name);
        put(p, "old", 0640);
        ino_t inode = stat_of(p).st_ino;
        ASSERT_EQ(save(p, "new"), SAFEWRITE_OK) << length;
        EXPECT_EQ(file_bytes(p), "new");
        EXPECT_NE(stat_of(p).st_ino, inode) << length << ": replaced, not rewritten in place";
        EXPECT_EQ(stat_of(p).st_mode & 07777, 0640u);
        EXPECT_EQ(entries(), std::set<std::string>{name});
        EXPECT_TRUE(guards_left().empty());
        // Removed so that the next round finds only its own name in the folder.
        unlink(p.c_str());
    }
}

TEST_F(FileTest, SaveKeepsOwnerAndGroup) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can hand a file to another owner";
    put(path("theirs.txt"), "old", 0644);
    ASSERT_EQ(chown(path("theirs.txt").c_str(), NOBODY, NOBODY), 0);
    // The save runs as root, so a replacing file would belong to root unless the owner and group
    // were carried over.
    ASSERT_EQ(save(path("theirs.txt"), "new"), SAFEWRITE_OK);
    struct stat st = stat_of(path("theirs.txt"));
    EXPECT_EQ(st.st_uid, NOBODY);
    EXPECT_EQ(st.st_gid, gid_t(NOBODY));
    EXPECT_EQ(file_bytes(path("theirs.txt")), "new");
}

// The value of an extended attribute, or "<none>".
std::string attribute(const std::string &path, const char *name) {
    char value[4096];
    ssize_t n = getxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? "<none>" : std::string(value, size_t(n));
}

// Runs setfacl with args; false where it is missing or the file system keeps no access lists.
bool set_access_list(const std::vector<std::string> &args) {
    std::vector<char *> argv = {const_cast<char *>("setfacl")};
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    // g_spawn_sync finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    gint status = -1;
    // The exit status is looked at only when the program could be started.
    return g_spawn_sync(nullptr, argv.data(), nullptr,
                        GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                    G_SPAWN_STDERR_TO_DEV_NULL),
                        nullptr, nullptr, nullptr, nullptr, &status, nullptr) &&
           g_spawn_check_wait_status(status, nullptr);
}

constexpr char ACCESS_LIST[] = "system.posix_acl_access";

// The replacing file carries the access list (whose mask is the group's bits) and the user's
// attributes; an access list the folder would hand down is not added.
TEST_F(FileTest, SaveKeepsAccessListAndUserAttributes) {
    const std::string p = path("shared.txt");
    put(p, "old", 0640);
    if (!set_access_list({"-m", "u:nobody:rw", p}) ||
        setxattr(p.c_str(), "user.origin", "camera 7", 8, 0) != 0)
        GTEST_SKIP() << "no setfacl, or no access lists and user attributes here";
    const std::string list = attribute(p, ACCESS_LIST);
    const struct stat before = stat_of(p);
    // The owning group has r and the named user rw, so the mask becomes their union, rw, and 0640
    // shows as 0660.
    ASSERT_EQ(before.st_mode & 07777, 0660u) << "the mask shows as the group's bits";

    ASSERT_EQ(save(p, "new"), SAFEWRITE_OK);
    const struct stat after = stat_of(p);
    EXPECT_NE(after.st_ino, before.st_ino) << "replaced by renaming";
    EXPECT_EQ(after.st_mode & 07777, 0660u);
    EXPECT_EQ(attribute(p, ACCESS_LIST), list);
    EXPECT_EQ(attribute(p, "user.origin"), "camera 7");
    // access() judges by the real user id, which setuid called by root changes together with the
    // effective one.
    EXPECT_EQ(unprivileged([&] { return access(p.c_str(), W_OK) == 0 ? 0 : 1; }), 0)
        << "the named user may still write";
    EXPECT_EQ(file_bytes(p), "new");

    ASSERT_TRUE(set_access_list({"-d", "-m", "u:nobody:rwx", dir_}));
    const std::string plain = path("plain.txt");
    put(plain, "old", 0644);
    ASSERT_TRUE(set_access_list({"-b", plain}));
    ASSERT_EQ(save(plain, "new"), SAFEWRITE_OK);
    EXPECT_EQ(attribute(plain, ACCESS_LIST), "<none>");
    EXPECT_EQ(stat_of(plain).st_mode & 07777, 0644u);
    EXPECT_EQ(entries(), (std::set<std::string>{"plain.txt", "shared.txt"}));
}

// Attributes that cannot be read for the new file keep the old one: the save takes the path
// of a file rewritten in place, which here cannot keep a copy of a file it may not read.
TEST_F(FileTest, AttributesThatCannotBeCarriedKeepTheFile) {
    const std::string p = path("write-only.txt");
    put(p, "old", 0600);
    if (setxattr(p.c_str(), "user.origin", "camera 7", 8, 0) != 0)
        GTEST_SKIP() << "no user attributes here";
    // Root gives the file to the user the child runs as; an ordinary user cannot give files away
    // and gets -1, but owns the file already. Either way the save is made by the owner.
    ASSERT_EQ(chown(p.c_str(), NOBODY, NOBODY), geteuid() == 0 ? 0 : -1);
    ASSERT_EQ(chmod(p.c_str(), 0200), 0) << "the owner may write it, not read it";
    const ino_t inode = stat_of(p).st_ino;
    EXPECT_EQ(unprivileged([&] { return int(save(p, "new")); }), SAFEWRITE_COPY_FAILED);
    EXPECT_EQ(stat_of(p).st_ino, inode);
    EXPECT_EQ(attribute(p, "user.origin"), "camera 7");
    EXPECT_EQ(file_bytes(p), "old");
    EXPECT_EQ(entries(), std::set<std::string>{"write-only.txt"});
}

// A write that stops part-way (here at a file-size limit) leaves the old file whole.
TEST_F(FileTest, FailedWriteKeepsOldFile) {
    // The old text fits under the limit of 4096 bytes set below and the new one does not, so the
    // write stops part-way while putting the old bytes back can still succeed.
    const std::string old_text(100, 'o'), new_text(20000, 'n');
    // A file with one name is replaced by renaming, a hard-linked one is rewritten in place, so
    // the two rounds cover both ways of failing.
    for (bool hard_linked : {false, true}) {
        std::string p = path("doc.txt");
        put(p, old_text, 0640);
        if (hard_linked) {
            ASSERT_EQ(link(p.c_str(), path("other.txt").c_str()), 0);
        }
        int result = in_child(
            [] {
                // By default this signal ends the process at the limit. Ignored, it makes the
                // write fail with an error, and the save can clean up after itself.
                signal(SIGXFSZ, SIG_IGN);
                struct rlimit limit = {4096, 4096};
                setrlimit(RLIMIT_FSIZE, &limit);
            },
            [&] { return int(save(p, new_text)); });
        EXPECT_EQ(result, SAFEWRITE_WRITE_FAILED) << "hard-linked " << hard_linked;
        EXPECT_EQ(file_bytes(p), old_text) << "hard-linked " << hard_linked;
        EXPECT_EQ(stat_of(p).st_mode & 07777, 0640u);
        std::set<std::string> want = {"doc.txt"};
        if (hard_linked) {
            want.insert("other.txt");
            EXPECT_EQ(stat_of(p).st_nlink, 2u);
        }
        EXPECT_EQ(entries(), want) << "no temporary file is left";
        EXPECT_TRUE(guards_left().empty()) << "the old bytes are back, so is no copy";
        unlink(path("other.txt").c_str());
    }
}

TEST_F(FileTest, SaveThatCannotOpen) {
    EXPECT_EQ(save(path("no/such/dir.txt"), "x"), SAFEWRITE_OPEN_FAILED);
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0666), 0);
    EXPECT_EQ(save(path("pipe"), "x"), SAFEWRITE_OPEN_FAILED) << "and does not block";

    put(path("locked.txt"), "old", 0444);
    std::string locked = path("locked.txt");
    // The folder would allow a rename over the file, so the refusal has to come from the file's
    // own permissions.
    EXPECT_EQ(unprivileged([&] { return int(save(locked, "new")); }), SAFEWRITE_OPEN_FAILED);
    EXPECT_EQ(file_bytes(locked), "old");
}

// Where no temporary file can be made, the file is rewritten in place.
TEST_F(FileTest, SaveInClosedFolderWritesInPlace) {
    ASSERT_EQ(mkdir(path("closed").c_str(), 0777), 0);
    std::string p = path("closed/doc.txt");
    put(p, "old old old", 0666);
    // Closed only after the file is made, because an ordinary user cannot create one in a folder
    // with mode 0555.
    ASSERT_EQ(chmod(path("closed").c_str(), 0555), 0);
    ino_t inode = stat_of(p).st_ino;
    EXPECT_EQ(unprivileged([&] { return int(save(p, "new")); }), SAFEWRITE_OK);
    EXPECT_EQ(file_bytes(p), "new");
    EXPECT_EQ(stat_of(p).st_ino, inode);
    EXPECT_TRUE(guards_left().empty());

    // Without room for a copy of the old bytes the file is not touched, and why is told with
    // the state folder's name; the user may have it written without a copy all the same.
    const std::string saves = saveguard_folder(nullptr).path;
    ASSERT_EQ(chmod(saves.c_str(), 0555), 0);
    int result = unprivileged([&] { return int(save(p, "newer")); });
    EXPECT_EQ(result, SAFEWRITE_COPY_FAILED);
    EXPECT_EQ(file_bytes(p), "new");
    // With 0555 no copy can be made; with 0777 one could be, but a folder open to other users is
    // refused too.
    for (mode_t refused : {0555, 0777}) {
        ASSERT_EQ(chmod(saves.c_str(), refused), 0);
        EXPECT_EQ(unprivileged([&] {
                      GErrorOut error;
                      // The message exists only in the child, so it is searched there, after error
                      // has been tested for null.
                      return safewrite_file(p.c_str(), "newer", 5, nullptr, error.out()) ==
                                         SAFEWRITE_COPY_FAILED &&
                                     error && strstr(error->message, saves.c_str())
                                 ? 0
                                 : 1;
                  }),
                  0)
            << refused;
    }
    // The state folder still has mode 0777 from the loop's last round, so a copy would be refused
    // again and only the flag lets this save through.
    EXPECT_EQ(unprivileged([&] {
                  return int(safewrite_file(p.c_str(), "newer", 5, nullptr, nullptr,
                                            SAFEWRITE_WITHOUT_COPY));
              }),
              SAFEWRITE_OK);
    // Restored before the folder is listed and before later tests need it.
    chmod(saves.c_str(), 0700);
    EXPECT_EQ(file_bytes(p), "newer");
    EXPECT_EQ(stat_of(p).st_ino, inode);
    EXPECT_TRUE(guards_left().empty());
    chmod(path("closed").c_str(), 0777);
}

} // namespace
