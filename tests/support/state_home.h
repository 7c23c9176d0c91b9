// SPDX-License-Identifier: GPL-2.0-or-later
// A state folder private to one test executable, for the tests that save files: GLib reads
// XDG_STATE_HOME once per process, so it is set up as a global environment before any test.
#pragma once

#include "file/statedir.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/types.h>

class PrivateStateHome : public ::testing::Environment {
  public:
    void SetUp() override;
    void TearDown() override;
    // Its folder of saves, held.
    static StateFolder saves();
    // Makes the whole folder the user's, as the program trusts only a folder of its own: for
    // a child that saves as another user, and back.
    static void give_to(uid_t uid, gid_t gid);

  private:
    static std::string home_;
};
