// SPDX-License-Identifier: GPL-2.0-or-later
// Work off the main thread, all of it: every thread but the main one starts here. A job's work
// sees GLib alone, never the toolkit; what it finds comes back on the main thread to the
// document that asked for it, or is dropped once that document is no longer current.
#pragma once

#include <functional>
#include <glib.h>

// Whose result a job brings: a document's (see worker_document) or the program's.
using WorkerOwner = guint;
constexpr WorkerOwner WORKER_FOR_PROGRAM = 0;

// The current document as an owner: it changes each time a document becomes current.
WorkerOwner worker_document();
// Another document has become current: the jobs of the one before are asked to stop and their
// results dropped, and so is work queued for it elsewhere (worker_owner_current tells).
void worker_document_replaced();
// Whether work queued for owner is still wanted: the program's always, a document's while it
// is current.
bool worker_owner_current(WorkerOwner owner);

// Runs work on a thread of its own, then done on the main thread, from the main loop, unless
// the job was cancelled, its owner is no longer current or the program is ending. Both are
// destroyed on the main thread. work must not throw. Returns the job's number.
guint worker_run(const char *name, WorkerOwner owner, std::function<void()> work,
                 std::function<void()> done = nullptr);
// Waits on the main thread for job id to end, then runs its done at once when it is due.
void worker_wait(guint id);
// Asks job id to stop (worker_cancelled turns true inside it); its done is not run.
void worker_cancel(guint id);
// Inside a job's work, and inside parts it runs: whether it has been asked to stop.
bool worker_cancelled();
// Calls fn(i) for each part i below count, the first on this thread and the others on threads
// of their own where the system gives them (else on this thread too), and returns once all are
// done. fn must not throw.
void worker_parts(gsize count, const std::function<void(gsize)> &fn);
// A thread that works beside the one that made it, which feeds it as it goes and waits for it
// (a save's writer): joined at the latest when it goes, at its maker's priority since its
// maker waits for it.
class WorkerBeside {
  public:
    WorkerBeside(const char *name, std::function<void()> work);
    ~WorkerBeside() { join(); }
    WorkerBeside(const WorkerBeside &) = delete;
    WorkerBeside &operator=(const WorkerBeside &) = delete;
    // False when no thread could be had: the work was not started.
    bool started() const { return thread_ != nullptr; }
    void join();

  private:
    std::function<void()> work_;
    GThread *thread_ = nullptr;
};
// Asks every job to stop, waits for each one to end and drops their results: before the
// program ends, by return or by exit. Jobs started after it are not run.
void worker_stop_all();
// Jobs started and not yet ended or dropped (for tests).
gsize worker_running();
