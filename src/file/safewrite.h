// SPDX-License-Identifier: GPL-2.0-or-later
// Writing a document's bytes to its file so that a failure never leaves it damaged.
#pragma once

#include "file/piece.h"

#include <glib.h>

enum SafeWriteResult {
    SAFEWRITE_OK,
    SAFEWRITE_OPEN_FAILED,   // the file could not be opened or created for writing
    SAFEWRITE_WRITE_FAILED,  // writing, flushing or closing failed; the old bytes are kept
    SAFEWRITE_COPY_FAILED,   // no copy of the old bytes could be kept, so nothing was written
    SAFEWRITE_SOURCE_FAILED, // the new bytes could not all be made; the old bytes are kept
};

// The new bytes of a file, made piece by piece as they are written. A rewrite in place asks
// for them more than once, from the start: it must know that they can all be made, and what
// they are, before it touches the old ones.
class SafewriteSource {
  public:
    virtual ~SafewriteSource() = default;
    // The next piece of the bytes; false at their end, or when they cannot be made (failed).
    virtual bool next(BytePiece &piece) = 0;
    // The bytes from their start again.
    virtual void restart() = 0;
    virtual bool failed() const = 0;
};

// Replaces the contents of the file at path (the target of a symbolic link) by len bytes of
// data. The new bytes go to a temporary file in the same folder, given the old file's owner,
// mode, access list and user attributes, that is renamed over the file; where that would
// change the file's identity (several hard links, an owner or attributes that cannot be
// carried over, a folder that is not writable), the file is rewritten in place, but only
// after a complete, flushed copy of its old bytes is kept in the state folder: they are put
// back should the write fail, and a later start offers them back should the process be killed
// first. Temporary files are noted there before they are made, so that a later start removes
// those a killed save left behind; where no note can be kept, the next save in the same
// folder without one removes what a killed one left. On failure *error_number, when given, is the
// system's errno for the first step that failed, or 0 when there is none (the target is no
// regular file); for SAFEWRITE_COPY_FAILED, *copy_error tells why, naming the state folder
// (or the file, when its old bytes cannot be read). A successful save removes the copies that
// earlier, cut saves of the file left.
//
// SAFEWRITE_WITHOUT_COPY rewrites in place without a copy (the user has agreed to it): the old
// bytes are still put back from memory should the write fail.
enum SafeWriteCopy { SAFEWRITE_WITH_COPY, SAFEWRITE_WITHOUT_COPY };
SafeWriteResult safewrite_file(const gchar *path, const gchar *data, gsize len,
                               int *error_number = nullptr, GError **copy_error = nullptr,
                               SafeWriteCopy copy = SAFEWRITE_WITH_COPY);
// The same with the bytes made as they are written. Whatever else fails, the bytes are first
// made to their end: SAFEWRITE_SOURCE_FAILED, when they cannot be, comes before any other
// failure.
SafeWriteResult safewrite_stream(const gchar *path, SafewriteSource &bytes,
                                 int *error_number = nullptr, GError **copy_error = nullptr,
                                 SafeWriteCopy copy = SAFEWRITE_WITH_COPY);
