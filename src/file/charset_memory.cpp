// SPDX-License-Identifier: GPL-2.0-or-later
// The record: a first line naming it, then one line per choice, oldest first: the set and the
// path, each %-escaped, a space between them.
#include "file/charset_memory.h"

#include "base/gptr.h"
#include "base/i18n.h"
#include "base/notice.h"
#include "file/fdwrite.h"
#include "file/statedir.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <glib/gstdio.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char MAGIC[] = "vellit chosen character sets 1\n";
constexpr char FOLDER[] = "charsets";
constexpr char RECORD[] = "chosen";
// Longer than any name the converter knows, and than any path the system opens.
constexpr gsize MAX_CHARSET = 128;
constexpr gsize MAX_PATH_BYTES = 4096;

bool valid_charset(const std::string &charset) {
    if (charset.empty() || charset.size() > MAX_CHARSET)
        return false;
    for (char c : charset)
        if (c <= ' ' || c > '~')
            return false;
    return true;
}

bool valid_choice(const std::string &path, const std::string &charset) {
    return valid_charset(charset) && !path.empty() && path.size() <= MAX_PATH_BYTES &&
           g_path_is_absolute(path.c_str()) && path.find('\0') == std::string::npos;
}

std::string escaped(const std::string &value) {
    return statedir_record_value(value);
}

// The field between from and to unescaped; false when it does not unescape (a bad escape, or
// a zero byte).
bool unescape(const gchar *from, const gchar *to, std::string &out) {
    GCharPtr value(g_uri_unescape_segment(from, to, nullptr));
    if (!value)
        return false;
    out = value.get();
    return true;
}

gsize line_length(const CharsetChoice &c) {
    return escaped(c.charset).size() + 1 + escaped(c.path).size() + 1;
}

bool parse_line(const gchar *line, const gchar *end, CharsetChoice &choice) {
    const gchar *space = static_cast<const gchar *>(memchr(line, ' ', gsize(end - line)));
    return space && unescape(line, space, choice.charset) && unescape(space + 1, end, choice.path) &&
           valid_choice(choice.path, choice.charset);
}

bool parse_lines(const gchar *data, gsize len, std::vector<CharsetChoice> &choices) {
    const gsize magic = strlen(MAGIC);
    if (len > CHARSET_MEMORY_MAX_BYTES || len < magic || memcmp(data, MAGIC, magic) != 0)
        return false;
    std::set<std::string> paths;
    for (gsize at = magic; at < len;) {
        const gchar *line = data + at;
        const gchar *end = static_cast<const gchar *>(memchr(line, '\n', len - at));
        CharsetChoice choice;
        if (!end || !parse_line(line, end, choice) || !paths.insert(choice.path).second ||
            choices.size() == CHARSET_MEMORY_LIMIT)
            return false;
        choices.push_back(std::move(choice));
        at = gsize(end - data) + 1;
    }
    return true;
}

} // namespace

bool charset_memory_parse(const gchar *data, gsize len, std::vector<CharsetChoice> &choices) {
    choices.clear();
    if (parse_lines(data, len, choices))
        return true;
    choices.clear();
    return false;
}

std::string charset_memory_format(const std::vector<CharsetChoice> &choices) {
    std::string record = MAGIC;
    for (const CharsetChoice &c : choices)
        record += escaped(c.charset) + " " + escaped(c.path) + "\n";
    return record;
}

void charset_memory_put(std::vector<CharsetChoice> &choices, const std::string &path,
                        const std::string &charset) {
    if (!valid_choice(path, charset))
        return;
    for (auto it = choices.begin(); it != choices.end(); ++it)
        if (it->path == path) {
            choices.erase(it);
            break;
        }
    choices.push_back({path, charset});
    gsize bytes = strlen(MAGIC);
    for (const CharsetChoice &c : choices)
        bytes += line_length(c);
    gsize oldest = 0;
    while (choices.size() - oldest > CHARSET_MEMORY_LIMIT || bytes > CHARSET_MEMORY_MAX_BYTES)
        bytes -= line_length(choices[oldest++]);
    choices.erase(choices.begin(), choices.begin() + long(oldest));
}

namespace {

// The record as last read or written; the choices of this process not yet written, which go
// on top of whatever another process wrote meanwhile.
struct MemoryState {
    bool loaded = false;
    bool existed = false;
    struct stat seen = {};
    std::vector<CharsetChoice> choices;
    std::vector<CharsetChoice> unwritten;
    guint idle = 0;
};
MemoryState memory;

std::string record_path() {
    GCharPtr path(g_build_filename(g_get_user_state_dir(), "vellit", FOLDER, RECORD, nullptr));
    return path.get();
}

bool same_state(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// The record's file: read at most one byte past the limit, so that a longer one is refused.
bool read_record(std::string &bytes) {
    return statedir_read_file(record_path(), CHARSET_MEMORY_MAX_BYTES + 1, &bytes, nullptr,
                              nullptr);
}

// The record's file replaced by bytes, whole or not at all: a new file renamed over it.
bool write_record(const std::string &bytes, GError **error) {
    const std::string folder = statedir_folder(FOLDER, error);
    if (folder.empty())
        return false;
    std::string temp = folder + G_DIR_SEPARATOR_S + RECORD + ".XXXXXX";
    const int fd = g_mkstemp_full(&temp[0], O_WRONLY | O_CLOEXEC, 0600);
    // A record that does not reach the disk before a crash is one not of its form: ignored.
    if (fd >= 0 && fdwrite_finish(fd, fdwrite_all(fd, bytes.data(), bytes.size()), false) &&
        g_rename(temp.c_str(), record_path().c_str()) == 0)
        return true;
    const int saved = errno;
    if (fd >= 0)
        g_unlink(temp.c_str());
    statedir_set_file_error(error, saved, record_path(), _("cannot remember the character coding"));
    return false;
}

// Reads the record again when it changed on disk since it was last read or written.
void refresh() {
    struct stat st;
    const bool exists = stat(record_path().c_str(), &st) == 0;
    if (memory.loaded && exists == memory.existed && (!exists || same_state(st, memory.seen)))
        return;
    std::string bytes;
    if (!exists || !read_record(bytes) || !charset_memory_parse(bytes.data(), bytes.size(), memory.choices))
        memory.choices.clear();
    for (const CharsetChoice &c : memory.unwritten)
        charset_memory_put(memory.choices, c.path, c.charset);
    memory.loaded = true;
    memory.existed = exists;
    if (exists)
        memory.seen = st;
}

std::string canonical(const gchar *path) {
    GCharPtr name(g_canonicalize_filename(path, nullptr));
    return name.get();
}

gboolean cb_flush(gpointer) {
    memory.idle = 0;
    GErrorOut error;
    if (!charset_memory_flush(error.out()))
        // TRANSLATORS: A notice above the text; %s tells why, naming the file that could
        // not be written.
        notice_show(pub && pub->mw ? pub->mw->window : nullptr, "charset-memory",
                    GTK_MESSAGE_WARNING,
                    _("The character coding chosen for this file will not be used the next "
                      "time it is opened: %s"),
                    error->message);
    return G_SOURCE_REMOVE;
}

} // namespace

std::string charset_memory_lookup(const gchar *path) {
    g_return_val_if_fail(path != nullptr, std::string());
    refresh();
    const std::string key = canonical(path);
    for (auto it = memory.choices.rbegin(); it != memory.choices.rend(); ++it)
        if (it->path == key)
            return it->charset;
    return std::string();
}

void charset_memory_remember(const gchar *path, const gchar *charset) {
    g_return_if_fail(path != nullptr && charset != nullptr);
    const std::string key = canonical(path);
    if (!valid_choice(key, charset))
        return;
    charset_memory_put(memory.unwritten, key, charset);
    if (memory.loaded)
        charset_memory_put(memory.choices, key, charset);
    // After the document's first frame, which is drawn ahead of idle work.
    if (!memory.idle)
        memory.idle = g_idle_add_full(G_PRIORITY_LOW, cb_flush, nullptr, nullptr);
}

bool charset_memory_flush(GError **error) {
    if (memory.idle) {
        g_source_remove(memory.idle);
        memory.idle = 0;
    }
    if (memory.unwritten.empty())
        return true;
    refresh();
    if (!write_record(charset_memory_format(memory.choices), error))
        return false;
    memory.unwritten.clear();
    memory.existed = stat(record_path().c_str(), &memory.seen) == 0;
    return true;
}

void charset_memory_note_read(const DocumentInfo *fi, const gchar *chosen) {
    g_return_if_fail(fi != nullptr);
    if (chosen && fi->path && fi->disk.loaded.exists && g_strcmp0(fi->charset, chosen) == 0)
        charset_memory_remember(fi->path, chosen);
}

void charset_memory_note_saved(const DocumentInfo *fi) {
    g_return_if_fail(fi != nullptr);
    if (!fi->path || !fi->charset)
        return;
    const std::string remembered = charset_memory_lookup(fi->path);
    if (!remembered.empty() && g_ascii_strcasecmp(remembered.c_str(), fi->charset) != 0)
        charset_memory_remember(fi->path, fi->charset);
}
