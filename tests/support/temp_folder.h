// SPDX-License-Identifier: GPL-2.0-or-later
// A fixture with a temporary folder of its own for each test, removed with all it holds.
#pragma once

#include <gtest/gtest.h>
#include <string>

class TempFolderTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // A name in the folder.
    std::string path(const std::string &name) const { return dir_ + "/" + name; }
    std::string dir_;
};
