// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/temp_folder.h"

#include "base/gptr.h"
#include "support/files.h"

// Makes a fresh folder before each test and removes it afterwards, unless none could be made.
void TempFolderTest::SetUp() {
    GCharPtr dir(g_dir_make_tmp("vellit-test-XXXXXX", nullptr));
    ASSERT_TRUE(dir);
    dir_ = dir.get();
}

void TempFolderTest::TearDown() {
    if (!dir_.empty())
        remove_tree(dir_);
}
