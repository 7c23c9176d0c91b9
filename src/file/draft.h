// SPDX-License-Identifier: GPL-2.0-or-later
// Drafts: copies of unsaved text kept in the state folder, one file per process, so that what
// was typed survives the process. Writing, reading, listing and setting aside; no toolkit.
#pragma once

#include "file/disk_state.h"
#include "file/statedir.h"

#include <functional>
#include <glib.h>
#include <string>
#include <vector>

// What a draft records beside its text.
struct DraftMeta {
    bool has_path = false;
    std::string path; // file-system encoding
    bool has_charset = false;
    std::string charset;
    gint forced = 0;
    char lineend = 10;
    bool kept_lineends = false; // the text holds the file's own mixed line breaks
    char bom = 0;               // the file's byte order mark (file/bom.h); no key for none
    gint lossy = 0;             // the text shows units of the file that could not be read
    gint64 cursor = 0;          // character offset
    DiskState base = {};        // the file as the text was read from it (known: one was)
    gint64 time = 0;            // seconds since the epoch
};

// A draft found in the folder: its file and the process that wrote it.
struct DraftEntry {
    StateFile file;
    ProcessStamp owner;
};

// The file that holds the draft of owner's document.
StateFile draft_file_for(const StateFolder &folder, const ProcessStamp &owner);

// A draft's text made piece by piece as it is written, so that it is never held whole: each
// call gives every piece in order to take, stopping when take returns false. It is called
// twice, for the text's length and for the text, and must give the same text both times.
using DraftText = std::function<void(const std::function<bool(const gchar *, gsize)> &take)>;

// Writes the draft's bytes (text given in pieces) to a new temporary file beside the draft of
// owner, mode 0600; with sync, flushed to the disk. Returns it, or empty with error set (and
// nothing left behind).
StateFile draft_write_temp(const StateFolder &folder, const ProcessStamp &owner,
                           const DraftMeta &meta, const std::vector<std::string> &pieces, bool sync,
                           GError **error);
StateFile draft_write_temp(const StateFolder &folder, const ProcessStamp &owner,
                           const DraftMeta &meta, const DraftText &text, bool sync, GError **error);
// The same with the text's length in bytes known: text is called once, and a text of another
// length fails the writing.
StateFile draft_write_temp(const StateFolder &folder, const ProcessStamp &owner,
                           const DraftMeta &meta, gsize length, const DraftText &text, bool sync,
                           GError **error);
// Puts a temporary file in place of the draft it was written for, atomically.
bool draft_commit(const StateFile &temp, GError **error);
// Both steps at once; with sync, the folder is flushed too.
bool draft_write(const StateFolder &folder, const ProcessStamp &owner, const DraftMeta &meta,
                 const std::vector<std::string> &pieces, bool sync, GError **error);
bool draft_write(const StateFolder &folder, const ProcessStamp &owner, const DraftMeta &meta,
                 const DraftText &text, bool sync, GError **error);

// A draft's bytes held in memory (name is for messages); without text, only the record is
// read and checked.
bool draft_parse(const gchar *data, gsize len, const std::string &name, DraftMeta *meta,
                 std::string *text, GError **error);
// The record only, without reading the text; false (error set) for a file that is not a
// draft or cannot be read.
bool draft_read_meta(const StateFile &file, DraftMeta *meta, GError **error);
// Record and text; false (error set) for a damaged draft: a broken record, a text cut short or
// not in UTF-8, a file that is not a regular one of the user's own.
bool draft_read(const StateFile &file, DraftMeta *meta, std::string *text, GError **error);
// The same checks of the whole draft, keeping only the record: before the draft is offered.
bool draft_check(const StateFile &file, DraftMeta *meta, GError **error);

// Drafts (regular files only) whose process is no longer running, oldest first. Temporary files
// that such a process left behind are removed on the way; a live process's files are never touched.
std::vector<DraftEntry> draft_list_orphans(const StateFolder &folder);
// Renames a draft so that it belongs to owner (a process taking over the text).
bool draft_adopt(const DraftEntry &entry, const ProcessStamp &owner, GError **error);
// Moves a damaged draft out of the way under a name that is never listed again; returns the
// new file, or empty with error set.
StateFile draft_set_aside(const StateFile &file, GError **error);
// Removes owner's draft; true when none is left.
bool draft_remove(const StateFolder &folder, const ProcessStamp &owner);
