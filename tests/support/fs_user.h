// SPDX-License-Identifier: GPL-2.0-or-later
// File permissions as an ordinary user sees them, also when the tests run as root (who may
// write any file): between begin() and end(), this thread's file-system checks are those of
// the user "nobody".
#pragma once

#include <sys/fsuid.h>
#include <unistd.h>

class FilePermissionsAsUser {
  public:
    FilePermissionsAsUser() = default;
    ~FilePermissionsAsUser() { end(); }
    FilePermissionsAsUser(const FilePermissionsAsUser &) = delete;
    FilePermissionsAsUser &operator=(const FilePermissionsAsUser &) = delete;

    void begin() {
        if (geteuid() == 0 && !active_) {
            setfsgid(65534);
            setfsuid(65534);
            active_ = true;
        }
    }
    void end() {
        if (active_) {
            setfsuid(0);
            setfsgid(0);
            active_ = false;
        }
    }

  private:
    bool active_ = false;
};
