// SPDX-License-Identifier: GPL-2.0-or-later
// The plain values inside the document record: its line-ending codes and what the program
// last knew of its file. The modules that work on them (file/lineend, file/disk_state) sit
// above; the record itself stands on nothing but these.
#pragma once

#include <glib.h>
#include <sys/types.h>
#include <time.h>

// Line-ending codes, as kept in DocumentInfo::lineend.
constexpr char LINEEND_LF = 10;
constexpr char LINEEND_CR = 13;
constexpr char LINEEND_CR_LF = 23;

struct DiskStat {
    bool exists;
    dev_t dev;
    ino_t ino;
    off_t size;
    struct timespec mtime;
    struct timespec ctime;
};

struct DiskState {
    bool known;        // false: nothing taken yet (an untitled document)
    DiskStat loaded;   // as the program last read or wrote the file
    guint8 digest[16]; // of the bytes read or written then
    guint digest_job;  // not 0: the digest is still being taken, by a worker
    DiskStat seen;     // as last looked at: a change seen once is reported once
};
