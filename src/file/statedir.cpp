// SPDX-License-Identifier: GPL-2.0-or-later
// The state folders and process stamps.
#include "file/statedir.h"

#include "app/gptr.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <glib/gstdio.h>
#include <unistd.h>

namespace {

// The start time of a process, field 22 of /proc/PID/stat; 0 when the process is gone. The
// command name in field 2 may hold spaces and parentheses, so counting starts after its last ')'.
guint64 process_start_time(gint64 pid) {
    GCharPtr path(g_strdup_printf("/proc/%" G_GINT64_FORMAT "/stat", pid));
    gchar *raw = nullptr;
    // The size under /proc is not known ahead, so the whole text is read; a process that has ended
    // has no such file and yields 0.
    if (!g_file_get_contents(path.get(), &raw, nullptr, nullptr))
        return 0;
    GCharPtr contents(raw);
    const char *p = strrchr(contents.get(), ')');
    if (!p)
        return 0;
    // Skipping two characters passes the ")" and the space after it, so that the first field is
    // the state.
    GStrvPtr fields(g_strsplit(p + 2, " ", 0));
    // Fields from 3 on: state is index 0, so start time (field 22) is index 19.
    if (g_strv_length(fields.get()) < 20)
        return 0;
    guint64 start = 0;
    // The lowest accepted value is 1, which keeps 0 free to mean that no start time was found.
    if (!g_ascii_string_to_unsigned(fields.get()[19], 10, 1, G_MAXUINT64, &start, nullptr))
        return 0;
    return start;
}

} // namespace

std::string statedir_folder(const char *name, GError **error) {
    GCharPtr path(g_build_filename(g_get_user_state_dir(), "vellit", name, nullptr));
    if (g_mkdir_with_parents(path.get(), 0700) != 0) {
        // Kept at once, since the calls that build the message may change errno.
        int saved = errno;
        GCharPtr shown(g_filename_display_name(path.get()));
        g_set_error(error, G_FILE_ERROR, g_file_error_from_errno(saved), "%s: %s", shown.get(),
                    g_strerror(saved));
        return std::string();
    }
    return path.get();
}

ProcessStamp statedir_own_stamp() {
    // Taken again in a forked child, which is a process of its own.
    static ProcessStamp own;
    // The pid starts as 0, which no caller has, so the first call always fills the stamp.
    if (own.pid != getpid()) {
        own.pid = getpid();
        own.start_time = process_start_time(own.pid);
    }
    return own;
}

std::string statedir_stamp_to_string(const ProcessStamp &stamp) {
    GCharPtr text(
        g_strdup_printf("%" G_GINT64_FORMAT "-%" G_GUINT64_FORMAT, stamp.pid, stamp.start_time));
    return text.get();
}

bool statedir_stamp_from_string(const char *text, ProcessStamp *stamp) {
    const char *dash = text ? strchr(text, '-') : nullptr;
    if (!dash)
        return false;
    std::string pid(text, dash - text);
    guint64 p = 0, start = 0;
    // Signs, spaces and trailing characters are refused: "12-34" gives 12 and 34, but "12-34-5"
    // fails on "34-5". The stamp is written only once both numbers are good.
    if (!g_ascii_string_to_unsigned(pid.c_str(), 10, 1, G_MAXINT32, &p, nullptr) ||
        !g_ascii_string_to_unsigned(dash + 1, 10, 0, G_MAXUINT64, &start, nullptr))
        return false;
    stamp->pid = static_cast<gint64>(p);
    stamp->start_time = start;
    return true;
}

bool statedir_stamp_alive(const ProcessStamp &stamp) {
    if (stamp.pid <= 0)
        return false;
    guint64 start = process_start_time(stamp.pid);
    // Without the test for 0, a stamp whose start time is 0 would match a process that is gone.
    return start != 0 && start == stamp.start_time;
}

bool statedir_parse_record(
    const char *data, gsize len, const char *magic,
    const std::function<bool(const std::string &key, const char *value)> &field, gsize *body_at) {
    const gsize magic_len = strlen(magic);
    if (len < magic_len || memcmp(data, magic, magic_len) != 0)
        return false;
    const char *end = g_strstr_len(data, gssize(len), "\n\n");
    if (!end)
        return false;
    // The first of the two newlines is kept as the end of the last line. With the magic "M\n" and
    // the data "M\nk=v\n\nbody", end is at 5, the record is the 4 bytes "k=v\n" and the body
    // begins at 7. With no fields, the magic's own newline is the first of the pair and the record
    // is empty.
    std::string record(data + magic_len, end - data - magic_len + 1);
    GStrvPtr lines(g_strsplit(record.c_str(), "\n", -1));
    for (gchar **l = lines.get(); *l; l++) {
        if (!**l)
            continue;
        // Only the first "=" divides the line, so a value may hold more of them.
        const char *eq = strchr(*l, '=');
        if (!eq || !field(std::string(*l, eq - *l), eq + 1))
            return false;
    }
    *body_at = gsize(end - data) + 2;
    return true;
}

void statedir_set_file_error(GError **error, int saved, const std::string &file, const char *what) {
    GCharPtr shown(g_filename_display_name(file.c_str()));
    g_set_error(error, G_FILE_ERROR, g_file_error_from_errno(saved), "%s: %s: %s", shown.get(),
                what, g_strerror(saved));
    // Set last, because the calls above may change it.
    errno = saved;
}

bool statedir_read_head(const std::string &file, std::string *head) {
    FILE *in = g_fopen(file.c_str(), "rbe");
    if (!in)
        return false;
    head->assign(STATEDIR_MAX_RECORD, '\0');
    // Shrinks the buffer to the bytes really read; a short count alone may just be a short file,
    // so ferror decides.
    head->resize(fread(&(*head)[0], 1, head->size(), in));
    const bool failed = ferror(in);
    const int saved = errno;
    fclose(in);
    errno = saved;
    return !failed;
}

std::string statedir_record_value(const std::string &value) {
    // A newline becomes %0A and "%" becomes %25, while "/" stays readable in paths.
    GCharPtr escaped(g_uri_escape_string(value.c_str(), "/", FALSE));
    return escaped.get();
}
