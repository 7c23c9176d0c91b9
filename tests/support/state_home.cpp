// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/state_home.h"

#include "app/gptr.h"
#include "file/saveguard.h"
#include "support/files.h"

#include <glib/gstdio.h>
#include <sys/stat.h>

void PrivateStateHome::SetUp() {
    GCharPtr dir(g_dir_make_tmp("vellit-state-XXXXXX", nullptr));
    ASSERT_TRUE(dir);
    home_ = dir.get();
    g_setenv("XDG_STATE_HOME", home_.c_str(), TRUE);
    const std::string folder = home_ + "/vellit/saves";
    ASSERT_EQ(g_mkdir_with_parents(folder.c_str(), 0700), 0);
    if (open_)
        for (const std::string &d : {home_, home_ + "/vellit", folder})
            chmod(d.c_str(), 0777);
    ASSERT_EQ(saves(), folder) << "XDG_STATE_HOME was read before it was set";
}

void PrivateStateHome::TearDown() {
    remove_tree(home_);
}

std::string PrivateStateHome::saves() {
    return saveguard_folder(nullptr);
}
