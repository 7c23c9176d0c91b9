// SPDX-License-Identifier: GPL-2.0-or-later
// A document's text on its way from the main thread, which takes it from the buffer slice by
// slice, to a writer thread, which handles each slice as it comes. A few slices at the most
// wait between them, so that the text is never held twice. The writer may ask for the text
// again from its start (a pass), as a rewrite in place does.
#pragma once

#include "file/docio.h"
#include "file/piece.h"

#include <condition_variable>
#include <deque>
#include <glib.h>
#include <mutex>

class SliceQueue : public DocioTextSource {
  public:
    // The writer's side. In a worker's job, next gives false once the job is asked to stop.
    bool next(BytePiece &piece) override;
    void restart() override;
    bool failed() const override;
    // The writer takes no more.
    void close();

    // The main thread's side. Waits for room, then gives the piece; false when the writer
    // takes no more of this pass.
    bool push(int pass, BytePiece piece);
    // Waits until a piece can be given at once, or until the monotonic time until; false when
    // there is no room by then or the writer takes no more of this pass.
    bool wait_room(int pass, gint64 until);
    void end_pass(int pass);
    // The text cannot be given whole (no memory left, or it is no longer wanted): the writer
    // fails.
    void abandon();
    // The pass the writer wants after pass, or -1 once it is done.
    int wait_for_writer(int pass);

  private:
    bool stale(int pass) const { return closed_ || abandoned_ || wanted_ != pass; }

    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::deque<BytePiece> pieces_;
    int wanted_ = 0;
    int ended_ = -1;
    bool closed_ = false;
    bool abandoned_ = false;
};
