// SPDX-License-Identifier: GPL-2.0-or-later
// What the program last knew of a document's file, and whether another program has changed it
// since: identity, size and times from one stat, and a digest of the bytes to tell a mere
// touch from new contents of the same size.
#pragma once

#include "base/document_types.h"

#include <glib.h>
#include <sys/stat.h>

enum DiskChange {
    DISK_SAME,    // nothing to tell, or a change already reported
    DISK_CHANGED, // other bytes, or a file where there was none
    DISK_MISSING, // the file the program read or wrote is gone
};

// What to compare the file with.
enum DiskSince {
    DISK_SINCE_SEEN,   // the last look: a change is reported once
    DISK_SINCE_LOADED, // the last read or write: a change is reported until then
};

// Whether two stats show the same file, unchanged: identity, size and times.
bool disk_state_same_file(const struct stat &a, const struct stat &b);

// The file at path has just been read or written and holds len bytes of data.
void disk_state_take(DiskState *state, const gchar *path, const gchar *data, gsize len);
// As disk_state_take for a file just read, but the digest is taken by a worker that reads
// the file again, so that a large file's opening does not wait for it. A file that has
// changed by the time the worker reads it counts as holding other bytes.
void disk_state_take_read(DiskState *state, const gchar *path);
// Drops the digests being taken for every state but kept (none when null), stopping their
// workers: kept belongs to the document just made current, the others to ones given up. A
// state whose digest was dropped counts as holding other bytes.
void disk_state_keep_only(const DiskState *kept);
// The file at path has just been written: as disk_state_take_read, its digest taken by a
// worker that reads it back, so that the save does not wait for it.
void disk_state_take_written(DiskState *state, const gchar *path);
// Waits until a worker has taken the state's digest: what the state holds then no longer
// depends on when the file changes (for tests).
void disk_state_settle(DiskState *state);
// Forgets the file, as for an untitled document.
void disk_state_clear(DiskState *state);
// Whether the file was, when last looked at, as the program last read or wrote it (so too for
// a state that knows no file).
bool disk_state_as_loaded(const DiskState *state);
// One stat of path, compared; the file is read only when its size is still the one taken. The
// same bytes with other times count as the same and are taken as the state.
DiskChange disk_state_check(DiskState *state, const gchar *path, DiskSince since);
