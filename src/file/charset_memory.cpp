// SPDX-License-Identifier: GPL-2.0-or-later
// The record: a first line naming it, then one line per choice, oldest first: the set and the
// path, each %-escaped, a space between them.
#include "file/charset_memory.h"

#include "base/gptr.h"
#include "base/i18n.h"
#include "base/notice.h"
#include "file/statedir.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <sys/stat.h>
#include <unordered_map>

namespace {

constexpr char MAGIC[] = "vellit chosen character sets 1\n";
constexpr char FOLDER[] = "charsets";
constexpr char RECORD[] = "chosen";
// Longer than any name the converter knows, and than any path the system opens.
constexpr gsize MAX_CHARSET = 128;
constexpr gsize MAX_PATH_BYTES = 4096;

bool printable(guchar c) {
    return c > ' ' && c <= '~';
}

bool valid_choice(const std::string &path, const std::string &charset) {
    return !charset.empty() && charset.size() <= MAX_CHARSET &&
           std::all_of(charset.begin(), charset.end(), [](char c) { return printable(c); }) &&
           !path.empty() && path.size() <= MAX_PATH_BYTES && path[0] == '/' &&
           path.find('\0') == std::string::npos;
}

std::string escaped(const std::string &value) {
    return statedir_record_value(value);
}

// What statedir_record_value leaves as it is: letters, digits and "-._~/".
constexpr std::array<bool, 256> UNESCAPED = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; c++)
        table[gsize(c)] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                          c == '/';
    return table;
}();

bool unescaped(guchar c) {
    return UNESCAPED[c];
}

// Calls byte(b) for each byte the field stands for, when it is escaped exactly as the record
// writes it (each byte that is not left as it is, as "%" and two capital hex digits); false
// when it is not, or byte refuses one.
template <typename Byte> bool each_byte(std::string_view field, Byte byte) {
    for (gsize i = 0; i < field.size(); i++) {
        guchar b = guchar(field[i]);
        if (b == '%') {
            if (i + 2 >= field.size())
                return false;
            const char hi = field[i + 1], lo = field[i + 2];
            if (!g_ascii_isxdigit(hi) || !g_ascii_isxdigit(lo) || g_ascii_islower(hi) ||
                g_ascii_islower(lo))
                return false;
            b = guchar(g_ascii_xdigit_value(hi) << 4 | g_ascii_xdigit_value(lo));
            if (b == 0 || unescaped(b))
                return false;
            i += 2;
        } else if (!unescaped(b)) {
            return false;
        }
        if (!byte(b))
            return false;
    }
    return true;
}

// Whether the fields are a choice as the record writes it.
bool valid_fields(std::string_view charset, std::string_view path) {
    gsize n = 0;
    if (!each_byte(charset, [&](guchar b) { return printable(b) && ++n <= MAX_CHARSET; }) || !n)
        return false;
    n = 0;
    return !path.empty() && path[0] == '/' &&
           each_byte(path, [&](guchar) { return ++n <= MAX_PATH_BYTES; });
}

std::string unescape(std::string_view field) {
    std::string out;
    each_byte(field, [&](guchar b) { return out += char(b), true; });
    return out;
}

gsize line_length(const CharsetChoice &c) {
    return escaped(c.charset).size() + 1 + escaped(c.path).size() + 1;
}

// Calls line(charset, path), both as the record writes them, for each of its choices; false
// when the bytes are not of the record's form.
template <typename Line> bool scan_record(const gchar *data, gsize len, Line line) {
    const gsize magic = strlen(MAGIC);
    if (len > CHARSET_MEMORY_MAX_BYTES || len < magic || memcmp(data, MAGIC, magic) != 0)
        return false;
    gsize count = 0;
    for (gsize at = magic; at < len; count++) {
        const gchar *start = data + at;
        const gchar *end = static_cast<const gchar *>(memchr(start, '\n', len - at));
        const gchar *space =
            end ? static_cast<const gchar *>(memchr(start, ' ', gsize(end - start))) : nullptr;
        if (!space || count == CHARSET_MEMORY_LIMIT)
            return false;
        const std::string_view charset(start, gsize(space - start));
        const std::string_view path(space + 1, gsize(end - space - 1));
        if (!valid_fields(charset, path))
            return false;
        line(charset, path);
        at = gsize(end - data) + 1;
    }
    return true;
}

} // namespace

bool charset_memory_parse(const gchar *data, gsize len, std::vector<CharsetChoice> &choices) {
    choices.clear();
    // A later line for a path replaces the earlier one.
    std::unordered_map<std::string_view, gsize> at;
    if (!scan_record(data, len, [&](std::string_view charset, std::string_view path) {
            auto [it, added] = at.emplace(path, choices.size());
            if (!added) {
                choices[it->second].path.clear();
                it->second = choices.size();
            }
            choices.push_back({unescape(path), unescape(charset)});
        })) {
        choices.clear();
        return false;
    }
    choices.erase(std::remove_if(choices.begin(), choices.end(),
                                 [](const CharsetChoice &c) { return c.path.empty(); }),
                  choices.end());
    return true;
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

// The record as last read or written (empty when there is none of its form), and the choices
// of this process not yet written, which go on top of whatever another process wrote
// meanwhile.
struct MemoryState {
    bool loaded = false;
    bool existed = false;
    struct stat seen = {};
    std::string record;
    std::vector<CharsetChoice> unwritten;
    guint idle = 0;
};
MemoryState memory;

void take_record(std::string bytes) {
    memory.record = std::move(bytes);
    if (!scan_record(memory.record.data(), memory.record.size(),
                     [](std::string_view, std::string_view) {}))
        memory.record.clear();
}

bool same_state(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// The record's file in the held state folder, with its status; empty when the folder is
// refused.
StateFile record_file(struct stat *st, bool *exists) {
    const StateFile file{statedir_folder(FOLDER, nullptr), RECORD};
    *exists = !file.folder.empty() && statedir_stat(file, st);
    return file;
}

// Reads the record again when it changed on disk since it was last read or written.
void refresh() {
    struct stat st;
    bool exists = false;
    const StateFile file = record_file(&st, &exists);
    if (memory.loaded && exists == memory.existed && (!exists || same_state(st, memory.seen)))
        return;
    std::string bytes;
    // At most one byte past the limit, so that a longer record is refused.
    if (!exists ||
        !statedir_read_file(file, CHARSET_MEMORY_MAX_BYTES + 1, &bytes, nullptr, nullptr))
        bytes.clear();
    take_record(std::move(bytes));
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
    for (auto it = memory.unwritten.rbegin(); it != memory.unwritten.rend(); ++it)
        if (it->path == key)
            return it->charset;
    // The record is of its form, its fields free of blanks: " PATH\n" is a line's end, and
    // its set comes before the blank. The last line for the path counts.
    const std::string want = " " + escaped(key) + "\n";
    const std::string &r = memory.record;
    gsize found = std::string::npos;
    for (gsize at = r.find(want); at != std::string::npos; at = r.find(want, at + 1))
        found = at;
    if (found == std::string::npos)
        return std::string();
    const gsize line = r.rfind('\n', found) + 1;
    return unescape(std::string_view(r).substr(line, found - line));
}

void charset_memory_remember(const gchar *path, const gchar *charset) {
    g_return_if_fail(path != nullptr && charset != nullptr);
    const std::string key = canonical(path);
    if (!valid_choice(key, charset))
        return;
    charset_memory_put(memory.unwritten, key, charset);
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
    std::vector<CharsetChoice> choices;
    charset_memory_parse(memory.record.data(), memory.record.size(), choices);
    for (const CharsetChoice &c : memory.unwritten)
        charset_memory_put(choices, c.path, c.charset);
    std::string record = charset_memory_format(choices);
    const StateFolder folder = statedir_folder(FOLDER, error);
    if (folder.empty() || !statedir_replace_file(folder, RECORD, record, error))
        return false;
    memory.unwritten.clear();
    take_record(std::move(record));
    record_file(&memory.seen, &memory.existed);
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
