// File permissions as an ordinary user sees them, also when the tests run as root (who may
// write any file): while a FilePermissionsAsUser lives, this thread's file-system checks are
// those of the user "nobody".
#pragma once

#include <sys/fsuid.h>
#include <unistd.h>

class FilePermissionsAsUser {
  public:
    FilePermissionsAsUser() : was_root_(geteuid() == 0) {
        if (was_root_) {
            setfsgid(65534);
            setfsuid(65534);
        }
    }
    ~FilePermissionsAsUser() {
        if (was_root_) {
            setfsuid(0);
            setfsgid(0);
        }
    }
    FilePermissionsAsUser(const FilePermissionsAsUser &) = delete;
    FilePermissionsAsUser &operator=(const FilePermissionsAsUser &) = delete;

  private:
    bool was_root_;
};
