// SPDX-License-Identifier: GPL-2.0-or-later
#include "file/parts.h"

#include "base/worker.h"

namespace {

constexpr gsize MOST_PARTS = 4;

} // namespace

gsize parts_count(gsize len, gsize min_part) {
    if (len < 2 * MAX(min_part, 1))
        return 1;
    const gsize cores = gsize(MAX(g_get_num_processors(), 1));
    // Keeps parts from falling below min_part: 20 MiB with a minimum of 8 MiB on eight cores gives
    // MIN(4, 2), so two parts.
    return MIN(CLAMP(cores - 1, 1, MOST_PARTS), len / MAX(min_part, 1));
}

void parts_run(gsize count, const std::function<void(gsize)> &fn) {
    worker_parts(count, fn);
}
