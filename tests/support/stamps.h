// SPDX-License-Identifier: GPL-2.0-or-later
// Process stamps of other processes and folders opened as state folders, for tests of what
// processes leave in the state folder.
#pragma once

#include "file/statedir.h"

#include <string>
#include <sys/types.h>

// A folder opened as the program holds its state folders (made where missing), closed when the
// object goes; empty when the checks refuse it.
class OpenFolder {
  public:
    explicit OpenFolder(const std::string &path) : folder_(statedir_open_folder(path, nullptr)) {}
    ~OpenFolder() { statedir_close(folder_); }
    OpenFolder(const OpenFolder &) = delete;
    OpenFolder &operator=(const OpenFolder &) = delete;
    operator const StateFolder &() const { return folder_; }
    const StateFolder &get() const { return folder_; }
    StateFile file(const std::string &name) const { return StateFile{folder_, name}; }

  private:
    StateFolder folder_;
};

// The stamp of a child that has already ended.
ProcessStamp ended_process_stamp();

// A child that waits until the object goes, with its stamp.
class WaitingProcess {
  public:
    WaitingProcess();
    ~WaitingProcess();
    WaitingProcess(const WaitingProcess &) = delete;
    WaitingProcess &operator=(const WaitingProcess &) = delete;
    const ProcessStamp &stamp() const { return stamp_; }
    // Kills it and waits until it has ended, without reaping it: a zombie, as under a parent
    // that does not wait for its children, until the object goes.
    void end_unreaped();

  private:
    pid_t pid_ = -1;
    ProcessStamp stamp_;
};
