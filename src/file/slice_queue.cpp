// SPDX-License-Identifier: GPL-2.0-or-later
#include "file/slice_queue.h"

#include "base/worker.h"

#include <chrono>

namespace {

// Slices on their way to the writer at most: all the writing holds of the text beside the
// buffer.
constexpr gsize QUEUE_SLICES = 4;
// How often a writer waiting for the text looks whether its job was asked to stop.
constexpr auto STOP_CHECK = std::chrono::milliseconds(50);

} // namespace

// Hands out queued pieces before heeding the end of the pass, so the last slices are not lost.
// False covers a finished pass, a cancelled job and an abandoned queue; failed() singles out the
// last.
bool SliceQueue::next(BytePiece &piece) {
    std::unique_lock<std::mutex> held(lock_);
    // The wait is cut into 50 ms turns because worker_cancelled() is polled here, not signalled
    // through changed_.
    while (!changed_.wait_for(held, STOP_CHECK,
                              [&] { return !pieces_.empty() || ended_ == wanted_ || abandoned_; }))
        if (worker_cancelled())
            return false;
    if (pieces_.empty())
        return false;
    piece = std::move(pieces_.front());
    pieces_.pop_front();
    changed_.notify_all();
    return true;
}

void SliceQueue::restart() {
    std::lock_guard<std::mutex> held(lock_);
    wanted_++;
    // Without this reset, the mark of an earlier pass could outlive it; clearing pieces_ likewise
    // keeps its slices out of the new pass.
    ended_ = -1;
    pieces_.clear();
    changed_.notify_all();
}

bool SliceQueue::failed() const {
    std::lock_guard<std::mutex> held(lock_);
    return abandoned_;
}

void SliceQueue::close() {
    std::lock_guard<std::mutex> held(lock_);
    closed_ = true;
    pieces_.clear();
    changed_.notify_all();
}

bool SliceQueue::push(int pass, BytePiece piece) {
    std::unique_lock<std::mutex> held(lock_);
    changed_.wait(held, [&] { return pieces_.size() < QUEUE_SLICES || stale(pass); });
    // The wait also ends when the pass goes stale, even with four slices queued, so the piece is
    // dropped here.
    if (stale(pass))
        return false;
    pieces_.push_back(std::move(piece));
    changed_.notify_all();
    return true;
}

bool SliceQueue::wait_room(int pass, gint64 until) {
    std::unique_lock<std::mutex> held(lock_);
    // A deadline already past gives a wait of zero: the condition is still checked once.
    const gint64 left = until - g_get_monotonic_time();
    changed_.wait_for(held, std::chrono::microseconds(left > 0 ? left : 0),
                      [&] { return pieces_.size() < QUEUE_SLICES || stale(pass); });
    return pieces_.size() < QUEUE_SLICES && !stale(pass);
}

void SliceQueue::end_pass(int pass) {
    std::lock_guard<std::mutex> held(lock_);
    // A late end from a superseded pass must not end the current one.
    if (!stale(pass))
        ended_ = pass;
    changed_.notify_all();
}

void SliceQueue::abandon() {
    std::lock_guard<std::mutex> held(lock_);
    abandoned_ = true;
    pieces_.clear();
    changed_.notify_all();
}

int SliceQueue::wait_for_writer(int pass) {
    std::unique_lock<std::mutex> held(lock_);
    changed_.wait(held, [&] { return stale(pass); });
    // -1 tells the caller that the queue is closed; otherwise it gets the number of the pass now
    // wanted.
    return closed_ ? -1 : wanted_;
}
