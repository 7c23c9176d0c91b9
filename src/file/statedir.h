// SPDX-License-Identifier: GPL-2.0-or-later
// The program's folders in the user's state directory, and the identity of running processes,
// so that what a process left behind there can be told apart from what a live one still uses.
#pragma once

#include <functional>
#include <glib.h>
#include <string>
#include <sys/stat.h>
#include <vector>

// A state folder held open: its files are made, read, renamed and removed relative to fd, so
// that a folder or a link put in its place later redirects nothing. path names it in messages
// and to other processes. A copy shares the descriptor and does not own it.
struct StateFolder {
    int fd = -1;
    std::string path;
    bool empty() const { return fd < 0; }
};

// A file of a state folder: its name there (no "/").
struct StateFile {
    StateFolder folder;
    std::string name;
    bool empty() const { return name.empty(); }
    std::string path() const { return folder.path + G_DIR_SEPARATOR_S + name; }
};

// $XDG_STATE_HOME/vellit/NAME (by default ~/.local/state/vellit/NAME), made with mode 0700
// where missing, checked and opened at the first call and then held until the process ends
// (opened anew only when the held one has been removed); callable from any thread. Empty,
// with error set, when it cannot be made, or when it or vellit/ is not the user's own: a folder
// of another owner or one that others may write is refused (G_FILE_ERROR_PERM), as is a link
// that someone else could change.
StateFolder statedir_folder(const char *name, GError **error);
// Any folder, made where missing and checked as above; the caller closes it.
StateFolder statedir_open_folder(const std::string &path, GError **error);
void statedir_close(StateFolder &folder);

// Opens name in the folder, never through a link and never waiting on a FIFO; flags as for
// openat, a new file made with mode 0600. -1 with errno set.
int statedir_open_at(const StateFolder &folder, const std::string &name, int flags);
// Makes a new file named prefix and six random characters, open for writing (and reading, with
// readable); *name gets its name. -1 with errno set.
int statedir_create_temp(const StateFolder &folder, const std::string &prefix, std::string *name,
                         bool readable = false);
// Renames from to to in the folder, replacing to; false with errno set.
bool statedir_rename(const StateFolder &folder, const std::string &from, const std::string &to);
// Removes the file; false with errno set (ENOENT when there was none).
bool statedir_remove(const StateFile &file);
// Makes the folder's renames and removals last through a crash.
void statedir_sync(const StateFolder &folder);
// Replaces name in the folder by bytes, all or nothing: a temporary file, flushed, renamed
// over it, and the folder flushed. false with error set, nothing left behind.
bool statedir_replace_file(const StateFolder &folder, const std::string &name,
                           const std::string &bytes, GError **error);
// The names in the folder, "." and ".." left out.
std::vector<std::string> statedir_list(const StateFolder &folder);
// The file's own status, a link not followed; false with errno set.
bool statedir_stat(const StateFile &file, struct stat *st);
// Whether the file is a regular one (not followed through a link).
bool statedir_is_regular(const StateFile &file);

// Reads a file of a state folder: only a regular file of the user's own, opened without
// following a link or waiting on a FIFO, and at most max bytes of it (*complete, when given,
// tells whether that was all). false with error set otherwise.
bool statedir_read_file(const StateFile &file, gsize max, std::string *bytes, bool *complete,
                        GError **error);
// The same for a path outside the state folders, of any owner: a user's document.
bool statedir_read_path(const std::string &path, gsize max, std::string *bytes, GError **error);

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
// Whether that very process is still running: not when its id is another's now, nor when it
// has ended and waits to be reaped (a zombie).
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
// Calls field for every line of the record at the start of data and sets *body_at to where the
// body begins; false when the form is wrong or field refuses a line.
bool statedir_parse_record(
    const char *data, gsize len, const char *magic,
    const std::function<bool(const std::string &key, const char *value)> &field, gsize *body_at);
