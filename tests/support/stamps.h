// SPDX-License-Identifier: GPL-2.0-or-later
// Process stamps of other processes, for tests of what processes leave in the state folder.
#pragma once

#include "file/statedir.h"

#include <sys/types.h>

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

  private:
    pid_t pid_ = -1;
    ProcessStamp stamp_;
};
