// SPDX-License-Identifier: GPL-2.0-or-later
// What a save in progress keeps in the state folder "saves" so that a kill cannot cost the
// user a file: a note of each temporary file, written before the temporary exists, and a
// complete, flushed copy of a file's old bytes before the file is rewritten in place. A later
// start cleans up or offers back what an ended process left there. No toolkit.
#pragma once

#include "file/statedir.h"

#include <glib.h>
#include <string>
#include <vector>

// The folder, made where missing; empty with error set when it cannot be.
StateFolder saveguard_folder(GError **error);

// A fresh random name for a temporary file in dir: its length never depends on the name of
// the file being saved, so that a long file name still leaves room for it.
std::string saveguard_temp_name(const std::string &dir);
// Removes from dir the temporary files that killed saves left there unnoted (when no state
// folder could be had): the user's own, not locked by a save under way, untouched for a while.
void saveguard_remove_leftovers(const std::string &dir);
// Notes temp (an absolute path, not yet created) for owner and flushes the note. Returns the
// note's file, or empty with error set.
StateFile saveguard_note_temp(const StateFolder &folder, const ProcessStamp &owner,
                              const std::string &temp, GError **error);

// What a copy's record tells of the new bytes about to replace the old ones: their length,
// checksum and the digests of their blocks, taken in two passes over the bytes given piece by
// piece, since the size of the blocks depends on the length.
class SaveguardNewBytes {
  public:
    SaveguardNewBytes();
    ~SaveguardNewBytes();
    SaveguardNewBytes(const SaveguardNewBytes &) = delete;
    SaveguardNewBytes &operator=(const SaveguardNewBytes &) = delete;
    // The first pass: every piece in order, for the length and the checksum.
    void add(const gchar *data, gsize len);
    // The second pass, after the first: every piece again, for the blocks.
    void add_to_blocks(const gchar *data, gsize len);
    // The record's lines of the new bytes, once both passes are over.
    std::string record_lines();

  private:
    GChecksum *whole_;
    GChecksum *block_ = nullptr;
    guint64 length_ = 0;
    std::string checksum_;
    guint64 block_size_ = 0;
    guint64 in_block_ = 0;
    std::string blocks_;
    void end_block();
};

// Keeps a copy of the old bytes of the file target (an absolute path) and what tells the new
// bytes about to replace them; the copy gets its final name only once it is complete and
// flushed. Returns the copy's file, or empty with error set.
StateFile saveguard_keep_copy(const StateFolder &folder, const ProcessStamp &owner,
                              const std::string &target, const std::string &old_bytes,
                              SaveguardNewBytes &new_bytes, GError **error);
// The same for new bytes held whole.
StateFile saveguard_keep_copy(const StateFolder &folder, const ProcessStamp &owner,
                              const std::string &target, const std::string &old_bytes,
                              const gchar *new_data, gsize new_len, GError **error);

// Removes a note or a copy once the save it guarded is over.
void saveguard_forget(const StateFile &file);
// After a successful save of target: the copies of its old bytes that this process or an
// ended one kept are out of date, and go.
void saveguard_forget_copies_of(const StateFolder &folder, const std::string &target);

// A copy of old bytes as found in the folder.
struct SaveguardCopy {
    StateFile file;
    ProcessStamp owner;
    std::string target; // the file whose old bytes it holds
    gint64 time = 0;    // when the save began, seconds since the epoch
    guint64 length = 0; // of the old bytes
    guint64 new_length = 0;
    std::string new_checksum; // SHA-256 of the new bytes, in hexadecimal
    // The new bytes block by block, so that a file cut part-way can be told from one changed
    // since: the block size (0 in records without them) and each block's digest.
    guint64 block = 0;
    std::vector<std::string> new_blocks;
};

// A copy's record read from the first len bytes of data; false for anything else. Sets
// *bytes_at to where the old bytes begin.
bool saveguard_parse_record(const gchar *data, gsize len, SaveguardCopy *copy, gsize *bytes_at);

// For a start: removes the temporary files noted by processes that are no longer running,
// their notes and their unfinished copies, and returns their complete copies, oldest first.
// A live process's files are never touched.
std::vector<SaveguardCopy> saveguard_sweep(const StateFolder &folder);

// What the target holds now, measured against a copy.
enum SaveguardFileState {
    SAVEGUARD_FILE_OLD,         // the old bytes: the save never began to write
    SAVEGUARD_FILE_NEW,         // the new bytes: the save was complete
    SAVEGUARD_FILE_INTERRUPTED, // new bytes up to where the write was cut, then old ones
    SAVEGUARD_FILE_CHANGED,     // anything else: written since, by another program or a save
    SAVEGUARD_FILE_GONE,        // no file at the path
    SAVEGUARD_FILE_NOT_REGULAR, // a FIFO, a device, a folder or a link in its place
};
SaveguardFileState saveguard_file_state(const SaveguardCopy &copy);
// Where a copy is for a state that is checked from the bytes alone (the file's bytes, the old
// bytes of the copy): the tests' tables.
SaveguardFileState saveguard_bytes_state(const std::string &now, const std::string &old,
                                         const SaveguardCopy &copy);

// Renames the copy so that it belongs to owner; false when another process took it first.
bool saveguard_adopt(SaveguardCopy &copy, const ProcessStamp &owner, GError **error);
// Writes the old bytes back into the target in place (keeping its links, owner and mode), or
// into a new file where none is left, flushes them and only then removes the copy; on failure
// the copy stays. Only a regular file is written.
bool saveguard_restore(const SaveguardCopy &copy, GError **error);
// Moves a copy that cannot be put back out of the way under a name that is never offered
// again; returns the new file, or empty with error set.
StateFile saveguard_set_aside(const SaveguardCopy &copy, GError **error);
