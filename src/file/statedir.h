// SPDX-License-Identifier: GPL-2.0-or-later
// The program's folders in the user's state directory, and the identity of running processes,
// so that what a process left behind there can be told apart from what a live one still uses.
#pragma once

#include <functional>
#include <glib.h>
#include <string>

// $XDG_STATE_HOME/vellit/NAME (by default ~/.local/state/vellit/NAME), made with mode 0700
// where missing. Empty, with error set, when it cannot be made.
std::string statedir_folder(const char *name, GError **error);

// A process named by its id and its start time, so that a reused id is not taken for it.
struct ProcessStamp {
    gint64 pid = 0;
    guint64 start_time = 0; // clock ticks after boot, as the kernel reports it
    bool operator==(const ProcessStamp &o) const {
        return pid == o.pid && start_time == o.start_time;
    }
};

ProcessStamp statedir_own_stamp();
// "PID-STARTTIME", usable in a file name.
std::string statedir_stamp_to_string(const ProcessStamp &stamp);
// false for anything that is not exactly that form.
bool statedir_stamp_from_string(const char *text, ProcessStamp *stamp);
// Whether that very process is still running.
bool statedir_stamp_alive(const ProcessStamp &stamp);

// Sets error to "FILE: WHAT: the system's reason for saved" (errno is saved again, for
// callers that keep the system's reason).
void statedir_set_file_error(GError **error, int saved, const std::string &file, const char *what);

// The files the program keeps in its state folders open with a record: the line magic (ending
// in "\n"), "key=value" lines, an empty line, then the body. A record is at most this long.
constexpr gsize STATEDIR_MAX_RECORD = 64 * 1024;
// A value for a "key=value" line of such a record: %-escaped, so that any bytes (a file name's)
// survive and the record stays one line per field; g_uri_unescape_string reads it back.
std::string statedir_record_value(const std::string &value);
// The first STATEDIR_MAX_RECORD bytes of file (all of a shorter one), where its record is;
// false with errno set when it cannot be read.
bool statedir_read_head(const std::string &file, std::string *head);
// Calls field for every line of the record at the start of data and sets *body_at to where the
// body begins; false when the form is wrong or field refuses a line.
bool statedir_parse_record(
    const char *data, gsize len, const char *magic,
    const std::function<bool(const std::string &key, const char *value)> &field, gsize *body_at);
