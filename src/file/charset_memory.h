// SPDX-License-Identifier: GPL-2.0-or-later
// The character set the user chose by hand for a file (in the Open dialog, with --codeset, by
// File -> Reload As), remembered across runs in the state folder, so that the file is read in
// it the next time no set is given. One record for the last CHARSET_MEMORY_LIMIT files, keyed
// by their absolute paths; a record that is not of the program's form is taken for none and
// replaced by the next choice.
#pragma once

#include "base/state.h"

#include <glib.h>
#include <string>
#include <vector>

struct CharsetChoice {
    std::string path;    // absolute, as g_canonicalize_filename makes it
    std::string charset; // as the user gave it
    bool operator==(const CharsetChoice &o) const { return path == o.path && charset == o.charset; }
};

constexpr gsize CHARSET_MEMORY_LIMIT = 1000;
// The record is never longer: the oldest choices give way first.
constexpr gsize CHARSET_MEMORY_MAX_BYTES = 1 << 20;

// The choices of a record, oldest first, a later one for a path in place of the earlier; false,
// choices empty, for bytes not of its form (a wrong first line, a line that is not a set and an
// absolute path escaped as the record writes them, more lines or bytes than the limits).
bool charset_memory_parse(const gchar *data, gsize len, std::vector<CharsetChoice> &choices);
// The record of the choices, which charset_memory_parse reads back.
std::string charset_memory_format(const std::vector<CharsetChoice> &choices);
// Makes charset the newest choice for path, and keeps the record within its limits.
void charset_memory_put(std::vector<CharsetChoice> &choices, const std::string &path,
                        const std::string &charset);

// The set remembered for the file at path, or "" for none. The record is read at the first
// call and read again only once it has changed on disk.
std::string charset_memory_lookup(const gchar *path);
// Remembers charset for the file at path; the record is written soon, once the main loop is
// idle, or by charset_memory_flush.
void charset_memory_remember(const gchar *path, const gchar *charset);
// Writes the choices not yet written, on top of the record as it is on disk now (another
// process may have written it). false, with error set, when it cannot be written.
bool charset_memory_flush(GError **error);

// After fi's file was read with the set chosen by hand: remembered when the file was read in
// that set.
void charset_memory_note_read(const DocumentInfo *fi, const gchar *chosen);
// After fi's file was written: a set remembered for it becomes the one written, which the file
// is now in.
void charset_memory_note_saved(const DocumentInfo *fi);
