// SPDX-License-Identifier: GPL-2.0-or-later
// A draft's bytes written in a worker: GLib and the drafts' files alone, no window.
#pragma once

#include "base/gptr.h"
#include "file/draft.h"
#include "file/piece_edit.h"
#include "file/slice_queue.h"

#include <functional>
#include <glib.h>
#include <string>
#include <vector>

// Made on the main thread, which then gives the text through text and, before it ends the pass,
// fills in the rest; the worker reads the rest only once the pass has ended.
struct DraftingJob {
    StateFolder folder;
    ProcessStamp owner;
    SliceQueue text;
    DraftMeta meta;
    std::vector<PieceEdit> edits; // of the slices given, made while they were given
    guint64 changes = 0;          // the change count that the text holds
    guint64 generation = 0;       // put in place only while it is still the current one
    // The worker's result.
    bool ok = false;
    bool complete = false; // the draft was put in place
    GErrorOut error;
};

// The generation a job made now belongs to.
guint64 drafting_write_generation();
// In a worker: writes the text given to the job away as it comes, then, once the pass has
// ended, the job's draft, and puts it in place unless the drafts were given up since the job
// was made or the text was abandoned (then nothing is left of it). False with error set.
bool drafting_write_job(DraftingJob &job, GError **error);
// Gives up the drafts of the jobs under way, then runs fn while no job can put one in place.
void drafting_write_give_up(const std::function<void()> &fn);
