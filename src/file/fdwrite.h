// SPDX-License-Identifier: GPL-2.0-or-later
// Writing to open files so that nothing is taken for written before it is on disk.
#pragma once

#include <glib.h>
#include <sys/types.h>

// Writes all len bytes at offset (at the current position when offset is negative), going on
// after interruptions and short writes; false with errno set (EIO when the system makes no
// progress and gives no reason).
bool fdwrite_all(int fd, const char *data, gsize len, off_t offset = -1);
// Flushes and closes fd; either failing fails, and errno tells the first reason.
bool fdwrite_flush_and_close(int fd);
// Makes renames in the folder last through a crash; the files' own bytes are flushed already.
void fdwrite_sync_folder(const char *folder);
