// SPDX-License-Identifier: GPL-2.0-or-later
// A draft file is a short record of "key=value" lines after a first line naming the format,
// an empty line, and the text itself. Path and character set are %-escaped, so that any bytes
// of a file name survive and the record stays one line per field.
#include "file/draft.h"

#include "app/gptr.h"
#include "app/i18n.h"
#include "file/bom.h"
#include "file/fdwrite.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char MAGIC[] = "vellit draft 1\n";
constexpr char SUFFIX[] = ".draft";
constexpr char ASIDE_SUFFIX[] = ".damaged";
constexpr gsize MAX_RECORD = 64 * 1024;

void set_errno_error(GError **error, int saved, const std::string &file, const char *what) {
    GCharPtr shown(g_filename_display_name(file.c_str()));
    g_set_error(error, G_FILE_ERROR, g_file_error_from_errno(saved), "%s: %s: %s", shown.get(),
                what, g_strerror(saved));
}

void set_damaged_error(GError **error, const std::string &file, const char *why) {
    GCharPtr shown(g_filename_display_name(file.c_str()));
    g_set_error(error, G_FILE_ERROR, G_FILE_ERROR_INVAL, "%s: %s", shown.get(), why);
}

std::string record_text(const DraftMeta &meta, gsize length) {
    std::string r = MAGIC;
    r += "time=" + std::to_string(meta.time) + "\n";
    if (meta.has_path)
        r += "path=" + statedir_record_value(meta.path) + "\n";
    if (meta.has_charset)
        r += "charset=" + statedir_record_value(meta.charset) + "\n";
    r += "forced=" + std::to_string(meta.forced) + "\n";
    r += "lineend=" + std::to_string(int(meta.lineend)) + "\n";
    // Keys that older versions pass over, so that they still read these drafts.
    if (const gchar *mark = bom_charset(meta.bom))
        r += std::string("bom=") + mark + "\n";
    if (meta.lossy)
        r += "lossy=1\n";
    r += "cursor=" + std::to_string(meta.cursor) + "\n";
    r += "length=" + std::to_string(length) + "\n\n";
    return r;
}

bool parse_number(const char *text, gint64 min, gint64 max, gint64 *out) {
    return g_ascii_string_to_signed(text, 10, min, max, out, nullptr);
}

bool unescape_into(const char *value, std::string *out) {
    GCharPtr raw(g_uri_unescape_string(value, nullptr));
    if (!raw || !*raw)
        return false;
    *out = raw.get();
    return true;
}

// One field of the record; false for anything malformed.
bool parse_field(const std::string &key, const char *value, DraftMeta *meta, guint64 *length,
                 bool *has_length) {
    gint64 n = 0;
    if (key == "path")
        return (meta->has_path = unescape_into(value, &meta->path));
    if (key == "charset")
        return (meta->has_charset = unescape_into(value, &meta->charset));
    if (key == "time" && parse_number(value, 0, G_MAXINT64, &n))
        return meta->time = n, true;
    if (key == "forced" && parse_number(value, 0, 1, &n))
        return meta->forced = gint(n), true;
    if (key == "lineend" && parse_number(value, 0, 255, &n) && (n == 10 || n == 13 || n == 23))
        return meta->lineend = char(n), true;
    // A mark this version does not know is left off: the text matters more.
    if (key == "bom")
        return meta->bom = bom_of_charset(value), true;
    if (key == "lossy" && parse_number(value, 0, 1, &n))
        return meta->lossy = gint(n), true;
    if (key == "cursor" && parse_number(value, 0, G_MAXINT64, &n))
        return meta->cursor = n, true;
    if (key == "length" && parse_number(value, 0, G_MAXINT64, &n))
        return *length = guint64(n), *has_length = true;
    // Fields of later versions are passed over.
    return key != "time" && key != "forced" && key != "lineend" && key != "lossy" &&
           key != "cursor" && key != "length";
}

// The record at the start of data; sets *text_at to where the text begins.
bool parse_record(const char *data, gsize len, DraftMeta *meta, gsize *text_at, guint64 *length) {
    *meta = DraftMeta();
    bool has_length = false;
    auto field = [&](const std::string &key, const char *value) {
        return parse_field(key, value, meta, length, &has_length);
    };
    return statedir_parse_record(data, len, MAGIC, field, text_at) && has_length;
}

bool ends_with(const std::string &s, const char *suffix) {
    const size_t n = strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// The owner named by a draft's file name, or by a temporary file's ("STAMP.draft.XXXXXX").
bool stamp_of(const std::string &name, bool *temporary, ProcessStamp *stamp) {
    size_t at = name.find(SUFFIX);
    if (at == std::string::npos || at == 0)
        return false;
    const std::string rest = name.substr(at + strlen(SUFFIX));
    if (!rest.empty() && rest[0] != '.')
        return false;
    *temporary = !rest.empty();
    return statedir_stamp_from_string(name.substr(0, at).c_str(), stamp);
}

gint64 modification_time(const std::string &file) {
    GStatBuf st;
    if (g_stat(file.c_str(), &st) != 0)
        return 0;
    return gint64(st.st_mtim.tv_sec) * G_GINT64_CONSTANT(1000000000) + st.st_mtim.tv_nsec;
}

} // namespace

std::string draft_file_for(const std::string &folder, const ProcessStamp &owner) {
    return folder + G_DIR_SEPARATOR_S + statedir_stamp_to_string(owner) + SUFFIX;
}

std::string draft_write_temp(const std::string &folder, const ProcessStamp &owner,
                             const DraftMeta &meta, const std::vector<std::string> &pieces,
                             bool sync, GError **error) {
    std::string temp = draft_file_for(folder, owner) + ".XXXXXX";
    int fd = g_mkstemp_full(&temp[0], O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int saved = errno;
        set_errno_error(error, saved, folder, _("cannot write the draft"));
        return std::string();
    }
    gsize length = 0;
    for (const std::string &p : pieces)
        length += p.size();
    const std::string record = record_text(meta, length);
    bool ok = fdwrite_all(fd, record.data(), record.size());
    for (size_t i = 0; ok && i < pieces.size(); i++)
        ok = fdwrite_all(fd, pieces[i].data(), pieces[i].size());
    if (ok && sync)
        ok = fsync(fd) == 0;
    // Keep the first failure: a failed write outranks the close that follows it.
    int saved = ok ? 0 : errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        g_unlink(temp.c_str());
        set_errno_error(error, saved ? saved : EIO, temp, _("cannot write the draft"));
        return std::string();
    }
    return temp;
}

bool draft_commit(const std::string &temp, GError **error) {
    const std::string final = temp.substr(0, temp.rfind('.'));
    if (g_rename(temp.c_str(), final.c_str()) != 0) {
        int saved = errno;
        g_unlink(temp.c_str());
        set_errno_error(error, saved, final, _("cannot write the draft"));
        return false;
    }
    return true;
}

bool draft_write(const std::string &folder, const ProcessStamp &owner, const DraftMeta &meta,
                 const std::vector<std::string> &pieces, bool sync, GError **error) {
    const std::string temp = draft_write_temp(folder, owner, meta, pieces, sync, error);
    return !temp.empty() && draft_commit(temp, error);
}

bool draft_parse(const gchar *data, gsize len, const std::string &name, DraftMeta *meta,
                 std::string *text, GError **error) {
    gsize text_at = 0;
    guint64 length = 0;
    if (!parse_record(data, std::min(len, MAX_RECORD), meta, &text_at, &length)) {
        set_damaged_error(error, name, _("not a readable draft"));
        return false;
    }
    if (!text)
        return true;
    if (len - text_at != length) {
        set_damaged_error(error, name, _("the draft's text is incomplete"));
        return false;
    }
    if (!g_utf8_validate(data + text_at, gssize(length), nullptr)) {
        set_damaged_error(error, name, _("the draft's text is not valid UTF-8"));
        return false;
    }
    text->assign(data + text_at, length);
    return true;
}

bool draft_read_meta(const std::string &file, DraftMeta *meta, GError **error) {
    FILE *in = g_fopen(file.c_str(), "rbe");
    if (!in) {
        const int saved = errno;
        set_errno_error(error, saved, file, _("cannot read the draft"));
        return false;
    }
    std::string head(MAX_RECORD, '\0');
    const size_t n = fread(&head[0], 1, head.size(), in);
    const bool failed = ferror(in);
    const int saved = errno;
    fclose(in);
    if (failed) {
        set_errno_error(error, saved, file, _("cannot read the draft"));
        return false;
    }
    return draft_parse(head.data(), n, file, meta, nullptr, error);
}

bool draft_read(const std::string &file, DraftMeta *meta, std::string *text, GError **error) {
    gchar *raw = nullptr;
    gsize len = 0;
    if (!g_file_get_contents(file.c_str(), &raw, &len, error))
        return false;
    GCharPtr contents(raw);
    return draft_parse(raw, len, file, meta, text, error);
}

std::vector<DraftEntry> draft_list_orphans(const std::string &folder) {
    std::vector<std::pair<gint64, DraftEntry>> found;
    GDir *dir = g_dir_open(folder.c_str(), 0, nullptr);
    if (!dir)
        return {};
    const ProcessStamp self = statedir_own_stamp();
    while (const gchar *name = g_dir_read_name(dir)) {
        bool temporary = false;
        DraftEntry entry;
        if (!stamp_of(name, &temporary, &entry.owner) || entry.owner == self ||
            statedir_stamp_alive(entry.owner))
            continue;
        entry.file = folder + G_DIR_SEPARATOR_S + name;
        if (temporary)
            g_unlink(entry.file.c_str());
        else
            found.push_back({modification_time(entry.file), entry});
    }
    g_dir_close(dir);
    std::stable_sort(found.begin(), found.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<DraftEntry> orphans;
    for (auto &f : found)
        orphans.push_back(std::move(f.second));
    return orphans;
}

bool draft_adopt(const DraftEntry &entry, const std::string &folder, const ProcessStamp &owner,
                 GError **error) {
    const std::string target = draft_file_for(folder, owner);
    if (g_rename(entry.file.c_str(), target.c_str()) != 0) {
        const int saved = errno;
        set_errno_error(error, saved, entry.file, _("cannot take over the draft"));
        return false;
    }
    return true;
}

std::string draft_set_aside(const std::string &file, GError **error) {
    std::string base =
        ends_with(file, SUFFIX) ? file.substr(0, file.size() - strlen(SUFFIX)) : file;
    std::string target = base + ASIDE_SUFFIX;
    for (int i = 1; g_file_test(target.c_str(), G_FILE_TEST_EXISTS); i++)
        target = base + "-" + std::to_string(i) + ASIDE_SUFFIX;
    if (g_rename(file.c_str(), target.c_str()) != 0) {
        const int saved = errno;
        set_errno_error(error, saved, file, _("cannot set the draft aside"));
        return std::string();
    }
    return target;
}

bool draft_remove(const std::string &folder, const ProcessStamp &owner) {
    const std::string file = draft_file_for(folder, owner);
    return g_unlink(file.c_str()) == 0 || errno == ENOENT;
}
