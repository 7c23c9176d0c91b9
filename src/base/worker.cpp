// SPDX-License-Identifier: GPL-2.0-or-later
#include "base/worker.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr int WORKER_NICE = 10;

struct Job {
    guint id = 0;
    WorkerOwner owner = WORKER_FOR_PROGRAM;
    std::function<void()> work, done;
    std::atomic<bool> cancelled{false};
    GThread *thread = nullptr; // null: the work ran on the main thread
};

struct WorkerState {
    std::map<guint, std::shared_ptr<Job>> jobs; // main thread only
    guint last_id = 0;
    WorkerOwner document = 1;
    bool stopped = false;
};
WorkerState state;

// The job whose work this thread is doing, for worker_cancelled.
thread_local const Job *current_job = nullptr;

void run_work(Job &job) {
    current_job = &job;
    try {
        job.work();
    } catch (...) {
        g_warning("a worker's job ended by an exception");
    }
    current_job = nullptr;
}

// Takes the job out of the list once its work has ended, and runs its done when it is due.
void finish(guint id) {
    auto found = state.jobs.find(id);
    if (found == state.jobs.end())
        return; // waited for, or dropped
    std::shared_ptr<Job> job = std::move(found->second);
    state.jobs.erase(found);
    if (job->thread)
        g_thread_join(job->thread);
    if (job->done && !job->cancelled && worker_owner_current(job->owner))
        job->done();
}

gboolean cb_finished(gpointer id) {
    finish(GPOINTER_TO_UINT(id));
    return G_SOURCE_REMOVE;
}

gpointer thread_main(gpointer data) {
    std::unique_ptr<std::shared_ptr<Job>> ref(static_cast<std::shared_ptr<Job> *>(data));
    Job &job = **ref;
    // The main thread answers the user first where the cores are few; the parts a job runs
    // inherit this (Linux keeps a nice value per thread).
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), WORKER_NICE);
    run_work(job);
    // Ahead of the toolkit's drawing, so that a result is used as soon as it is there.
    g_idle_add_full(G_PRIORITY_DEFAULT, cb_finished, GUINT_TO_POINTER(job.id), nullptr);
    return nullptr;
}

struct Part {
    const std::function<void(gsize)> *fn;
    gsize index;
    const Job *job;
};

gpointer part_main(gpointer data) {
    const Part *part = static_cast<const Part *>(data);
    current_job = part->job;
    (*part->fn)(part->index);
    current_job = nullptr;
    return nullptr;
}

} // namespace

WorkerOwner worker_document() {
    return state.document;
}

void worker_document_replaced() {
    state.document++;
    for (auto &entry : state.jobs)
        if (entry.second->owner != WORKER_FOR_PROGRAM)
            entry.second->cancelled = true;
}

bool worker_owner_current(WorkerOwner owner) {
    return !state.stopped && (owner == WORKER_FOR_PROGRAM || owner == state.document);
}

guint worker_run(const char *name, WorkerOwner owner, std::function<void()> work,
                 std::function<void()> done) {
    g_return_val_if_fail(work != nullptr, 0);
    if (state.stopped)
        return 0;
    // Whatever way the program ends, no worker outlives the memory it works on.
    static const bool stop_at_exit = std::atexit(worker_stop_all) == 0;
    (void)stop_at_exit;
    auto job = std::make_shared<Job>();
    job->id = ++state.last_id;
    job->owner = owner;
    job->work = std::move(work);
    job->done = std::move(done);
    state.jobs[job->id] = job;
    auto *ref = new std::shared_ptr<Job>(job);
    job->thread = g_thread_try_new(name, thread_main, ref, nullptr);
    if (!job->thread) {
        // No thread to be had: the work is done here, its result still handed on later.
        delete ref;
        run_work(*job);
        g_idle_add_full(G_PRIORITY_DEFAULT, cb_finished, GUINT_TO_POINTER(job->id), nullptr);
    }
    return job->id;
}

void worker_wait(guint id) {
    auto found = state.jobs.find(id);
    if (found != state.jobs.end() && found->second->thread) {
        g_thread_join(found->second->thread);
        found->second->thread = nullptr;
    }
    finish(id);
}

void worker_cancel(guint id) {
    auto found = state.jobs.find(id);
    if (found != state.jobs.end())
        found->second->cancelled = true;
}

bool worker_cancelled() {
    return current_job && current_job->cancelled;
}

void worker_parts(gsize count, const std::function<void(gsize)> &fn) {
    // Made before the first thread starts: nothing may fail once one runs.
    std::vector<Part> parts(count);
    std::vector<GThread *> threads;
    threads.reserve(count);
    for (gsize i = 1; i < count; i++) {
        parts[i] = Part{&fn, i, current_job};
        if (GThread *thread = g_thread_try_new("part", part_main, &parts[i], nullptr))
            threads.push_back(thread);
        else
            fn(i);
    }
    if (count > 0)
        fn(0);
    for (GThread *thread : threads)
        g_thread_join(thread);
}

WorkerBeside::WorkerBeside(const char *name, std::function<void()> work) : work_(std::move(work)) {
    thread_ = g_thread_try_new(
        name,
        [](gpointer self) -> gpointer {
            static_cast<WorkerBeside *>(self)->work_();
            return nullptr;
        },
        this, nullptr);
}

void WorkerBeside::join() {
    if (thread_)
        g_thread_join(thread_);
    thread_ = nullptr;
}

void worker_stop_all() {
    state.stopped = true;
    for (auto &entry : state.jobs)
        entry.second->cancelled = true;
    for (auto &entry : state.jobs)
        if (entry.second->thread)
            g_thread_join(entry.second->thread);
    state.jobs.clear();
}

gsize worker_running() {
    return state.jobs.size();
}
