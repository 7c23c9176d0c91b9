// SPDX-License-Identifier: GPL-2.0-or-later
// Work on a large text shared among the cores the process may run on, one part each.
#pragma once

#include <functional>
#include <glib.h>

// Into how many parts work on len bytes is split: one below twice min_part bytes, else one
// per core but one (left to the thread that builds the window), at most four.
gsize parts_count(gsize len, gsize min_part);

// Calls fn(i) for each part i below count, the first on this thread and the others on threads
// of their own where the system gives them (else on this thread too), and returns once all are
// done. fn must not throw.
void parts_run(gsize count, const std::function<void(gsize)> &fn);
