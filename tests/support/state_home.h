// SPDX-License-Identifier: GPL-2.0-or-later
// A state folder private to one test executable, for the tests that save files: GLib reads
// XDG_STATE_HOME once per process, so it is set up as a global environment before any test.
#pragma once

#include <gtest/gtest.h>
#include <string>

class PrivateStateHome : public ::testing::Environment {
  public:
    // open: the folder of saves may be written by other users too (for tests that save as an
    // unprivileged user in a child).
    explicit PrivateStateHome(bool open = false) : open_(open) {}
    void SetUp() override;
    void TearDown() override;
    // Its folder of saves.
    static std::string saves();

  private:
    bool open_;
    std::string home_;
};
