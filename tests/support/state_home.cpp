// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/state_home.h"

#include "base/gptr.h"
#include "file/saveguard.h"
#include "support/files.h"

#include <ftw.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

// Gives the test program a fresh state folder through the environment, with the folder for saves
// already made in it, and removes the whole tree after the tests. The path is static, so the
// set-up, the removal and the change of owner all work on the same tree.
std::string PrivateStateHome::home_;

void PrivateStateHome::SetUp() {
    GCharPtr dir(g_dir_make_tmp("vellit-state-XXXXXX", nullptr));
    ASSERT_TRUE(dir);
    home_ = dir.get();
    g_setenv("XDG_STATE_HOME", home_.c_str(), TRUE);
    const std::string folder = home_ + "/vellit/saves";
    ASSERT_EQ(g_mkdir_with_parents(folder.c_str(), 0700), 0);
    chmod(home_.c_str(), 0755); // reachable by the other user of give_to
    ASSERT_EQ(saves().path, folder) << "XDG_STATE_HOME was read before it was set";
}

void PrivateStateHome::TearDown() {
    remove_tree(home_);
}

StateFolder PrivateStateHome::saves() {
    return saveguard_folder(nullptr);
}

namespace {
// nftw passes its callback no data of the caller's, so the ids travel here.
uid_t give_uid;
gid_t give_gid;
} // namespace

void PrivateStateHome::give_to(uid_t uid, gid_t gid) {
    give_uid = uid;
    give_gid = gid;
    const std::string top = home_ + "/vellit";
    nftw(
        top.c_str(),
        [](const char *path, const struct stat *, int, struct FTW *) {
            // Changes a link itself, not its target; the first failure stops the walk.
            return lchown(path, give_uid, give_gid) == 0 ? 0 : 1;
        },
        16, FTW_PHYS);
}
