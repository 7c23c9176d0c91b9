// SPDX-License-Identifier: GPL-2.0-or-later
// A draft's bytes written in a worker: GLib and the drafts' files alone, no window.
#pragma once

#include "file/draft.h"

#include <functional>
#include <glib.h>
#include <string>
#include <vector>

struct DraftingJob {
    StateFolder folder;
    ProcessStamp owner;
    DraftMeta meta;
    std::vector<std::string> pieces;
    guint64 changes = 0;    // the change count that the text holds
    guint64 generation = 0; // put in place only while it is still the current one
};

// The generation a job made now belongs to.
guint64 drafting_write_generation();
// In a worker: writes the job's draft and puts it in place, unless the drafts were given up
// since the job was made (then nothing is left of it). False with error set.
bool drafting_write_job(DraftingJob &job, GError **error);
// Gives up the drafts of the jobs under way, then runs fn while no job can put one in place.
void drafting_write_give_up(const std::function<void()> &fn);
