// SPDX-License-Identifier: GPL-2.0-or-later
// Writing to open files so that nothing is taken for written before it is on disk.
#pragma once

#include <glib.h>
#include <sys/types.h>

// Writes all len bytes at offset (at the current position when offset is negative), going on
// after interruptions and short writes; false with errno set (EIO when the system makes no
// progress and gives no reason).
bool fdwrite_all(int fd, const char *data, gsize len, off_t offset = -1);
// Replaces what the open file holds by len bytes: written from its start, cut after them and
// flushed; false with errno set.
bool fdwrite_rewrite(int fd, const char *data, gsize len);
// Ends the writing of fd, which is closed at any rate: when ok (the writing so far went well)
// it is flushed first, with flush. True when ok and all of that succeeded; otherwise errno
// tells the first failure, the one that made ok false being kept.
bool fdwrite_finish(int fd, bool ok, bool flush = true);
// fdwrite_finish of a writing that went well.
bool fdwrite_flush_and_close(int fd);
// Starts writing len bytes of fd from offset on to the disk, without waiting for them.
void fdwrite_start_writeback(int fd, off_t offset, off_t len);
// Makes renames in the folder last through a crash; the files' own bytes are flushed already.
void fdwrite_sync_folder(const char *folder);
