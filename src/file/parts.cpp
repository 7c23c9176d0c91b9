// SPDX-License-Identifier: GPL-2.0-or-later
#include "file/parts.h"

#include <vector>

namespace {

// A count is chosen from the size of the work and the processors, then that many calls run side by
// side. The calling thread takes part 0 and any part whose thread cannot be started.
constexpr gsize MOST_PARTS = 4;

struct Job {
    const std::function<void(gsize)> *fn;
    gsize index;
};

gpointer run_job(gpointer data) {
    const Job *job = static_cast<const Job *>(data);
    (*job->fn)(job->index);
    return nullptr;
}

} // namespace

gsize parts_count(gsize len, gsize min_part) {
    if (len < 2 * MAX(min_part, 1))
        return 1;
    const gsize cores = gsize(MAX(g_get_num_processors(), 1));
    // With 8 processors, 10 MiB and a min_part of 4 MiB, this is MIN(4, 2) = 2.
    return MIN(CLAMP(cores - 1, 1, MOST_PARTS), len / MAX(min_part, 1));
}

void parts_run(gsize count, const std::function<void(gsize)> &fn) {
    // Made before the first thread starts: nothing may fail once one runs.
    std::vector<Job> jobs(count);
    std::vector<GThread *> threads;
    threads.reserve(count);
    for (gsize i = 1; i < count; i++) {
        jobs[i] = Job{&fn, i};
        if (GThread *thread = g_thread_try_new("part", run_job, &jobs[i], nullptr))
            threads.push_back(thread);
        else
            fn(i);
    }
    if (count > 0)
        fn(0);
    // The threads use jobs and fn by pointer, so both must outlive them.
    for (GThread *thread : threads)
        g_thread_join(thread);
}
