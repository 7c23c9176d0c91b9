// SPDX-License-Identifier: GPL-2.0-or-later
// The folder holds, per guarded save, files named "STAMP.KEY.KIND": KIND "temp" is a note whose
// contents are the path of a temporary file ".vellit-KEY", "part" a copy still being written,
// "old" a complete copy: a record of "key=value" lines after a line naming the format, an
// empty line, and the old bytes.
#include "file/saveguard.h"

#include "app/gptr.h"
#include "app/i18n.h"
#include "file/fdwrite.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char FOLDER[] = "saves";
constexpr char MAGIC[] = "vellit old bytes 1\n";
constexpr char TEMP_PREFIX[] = ".vellit-";
constexpr int KEY_LENGTH = 8;
constexpr char KEY_CHARS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

constexpr char NOTE[] = "temp";
constexpr char PART[] = "part";
constexpr char COPY[] = "old";

std::string random_key() {
    std::string key;
    for (int i = 0; i < KEY_LENGTH; i++)
        key += KEY_CHARS[g_random_int_range(0, int(sizeof KEY_CHARS - 1))];
    return key;
}

// Writes the pieces to a new file and flushes it; false (errno set, nothing left) on failure.
bool write_new_file(const std::string &file,
                    std::initializer_list<std::pair<const char *, gsize>> pieces) {
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = true;
    for (const auto &piece : pieces)
        ok = ok && fdwrite_all(fd, piece.first, piece.second);
    if (fdwrite_finish(fd, ok))
        return true;
    const int saved = errno;
    g_unlink(file.c_str());
    errno = saved;
    return false;
}

std::string entry_name(const ProcessStamp &owner, const std::string &key, const char *kind) {
    return statedir_stamp_to_string(owner) + "." + key + "." + kind;
}

// A name "STAMP.KEY.KIND" taken apart; false for anything else.
struct EntryName {
    ProcessStamp owner;
    std::string key;
    std::string kind;
};

bool parse_entry_name(const std::string &name, EntryName *out) {
    size_t last = name.rfind('.');
    if (last == std::string::npos || last < size_t(KEY_LENGTH) + 1)
        return false;
    size_t key_at = last - KEY_LENGTH;
    if (name[key_at - 1] != '.')
        return false;
    out->key = name.substr(key_at, KEY_LENGTH);
    out->kind = name.substr(last + 1);
    if (out->key.find_first_not_of(KEY_CHARS) != std::string::npos)
        return false;
    return statedir_stamp_from_string(name.substr(0, key_at - 1).c_str(), &out->owner);
}

std::string checksum(const gchar *data, gsize len) {
    GCharPtr sum(g_compute_checksum_for_data(G_CHECKSUM_SHA256,
                                             reinterpret_cast<const guchar *>(data), len));
    return sum.get();
}

std::string record_text(const std::string &target, gsize length, const gchar *new_data,
                        gsize new_len) {
    std::string r = MAGIC;
    r += "path=" + statedir_record_value(target) + "\n";
    r += "time=" + std::to_string(g_get_real_time() / G_USEC_PER_SEC) + "\n";
    r += "length=" + std::to_string(length) + "\n";
    r += "new-length=" + std::to_string(new_len) + "\n";
    r += "new-sha256=" + checksum(new_data, new_len) + "\n\n";
    return r;
}

bool parse_unsigned(const char *text, guint64 *out) {
    return g_ascii_string_to_unsigned(text, 10, 0, G_MAXINT64, out, nullptr);
}

bool parse_field(const std::string &key, const char *value, SaveguardCopy *copy) {
    guint64 n = 0;
    if (key == "path") {
        GCharPtr raw(g_uri_unescape_string(value, nullptr));
        if (!raw || !g_path_is_absolute(raw.get()))
            return false;
        copy->target = raw.get();
        return true;
    }
    if (key == "new-sha256") {
        copy->new_checksum = value;
        return strlen(value) == 64 && strspn(value, "0123456789abcdef") == 64;
    }
    if (!parse_unsigned(value, &n))
        return key != "time" && key != "length" && key != "new-length";
    if (key == "time")
        copy->time = gint64(n);
    else if (key == "length")
        copy->length = n;
    else if (key == "new-length")
        copy->new_length = n;
    return true;
}

// The record at the start of data; sets *bytes_at to where the old bytes begin.
bool parse_record(const char *data, gsize len, SaveguardCopy *copy, gsize *bytes_at) {
    auto field = [copy](const std::string &key, const char *value) {
        return parse_field(key, value, copy);
    };
    return statedir_parse_record(data, len, MAGIC, field, bytes_at) && !copy->target.empty() &&
           !copy->new_checksum.empty();
}

bool read_record(const std::string &file, SaveguardCopy *copy) {
    std::string head;
    gsize bytes_at = 0;
    return statedir_read_head(file, &head) &&
           parse_record(head.data(), head.size(), copy, &bytes_at);
}

// The old bytes of a copy, checked against its record.
bool read_old_bytes(const SaveguardCopy &copy, std::string *bytes, GError **error) {
    gchar *raw = nullptr;
    gsize len = 0;
    if (!g_file_get_contents(copy.file.c_str(), &raw, &len, error))
        return false;
    GCharPtr contents(raw);
    SaveguardCopy check;
    gsize at = 0;
    if (!parse_record(raw, std::min(len, STATEDIR_MAX_RECORD), &check, &at) ||
        len - at != copy.length) {
        GCharPtr shown(g_filename_display_name(copy.file.c_str()));
        // TRANSLATORS: Shown as "FILE: this", FILE being the copy of a file's old text that
        // is kept while the file is saved.
        g_set_error(error, G_FILE_ERROR, G_FILE_ERROR_INVAL, "%s: %s", shown.get(),
                    _("the copy of the old text is damaged"));
        return false;
    }
    bytes->assign(raw + at, len - at);
    return true;
}

// The temporary file that a note names, when the note is one the program wrote.
std::string noted_temp(const std::string &note, const std::string &key) {
    gchar *raw = nullptr;
    gsize len = 0;
    if (!g_file_get_contents(note.c_str(), &raw, &len, nullptr))
        return std::string();
    std::string temp(raw, len);
    g_free(raw);
    GCharPtr base(g_path_get_basename(temp.c_str()));
    if (!g_path_is_absolute(temp.c_str()) || temp.find('\0') != std::string::npos ||
        std::string(base.get()) != TEMP_PREFIX + key)
        return std::string();
    return temp;
}

void remove_temp(const std::string &temp) {
    GStatBuf st;
    if (!temp.empty() && g_lstat(temp.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        g_unlink(temp.c_str());
}

} // namespace

std::string saveguard_folder(GError **error) {
    return statedir_folder(FOLDER, error);
}

std::string saveguard_temp_name(const std::string &dir) {
    std::string d = dir;
    if (!g_path_is_absolute(d.c_str())) {
        GCharPtr cwd(g_get_current_dir());
        d = std::string(cwd.get()) + G_DIR_SEPARATOR_S + d;
    }
    return d + G_DIR_SEPARATOR_S + TEMP_PREFIX + random_key();
}

std::string saveguard_note_temp(const std::string &folder, const ProcessStamp &owner,
                                const std::string &temp, GError **error) {
    g_return_val_if_fail(g_path_is_absolute(temp.c_str()), std::string());
    GCharPtr base(g_path_get_basename(temp.c_str()));
    const std::string key = std::string(base.get()).substr(sizeof TEMP_PREFIX - 1);
    const std::string note = folder + G_DIR_SEPARATOR_S + entry_name(owner, key, NOTE);
    if (!write_new_file(note, {{temp.data(), temp.size()}})) {
        // TRANSLATORS: Shown as "FILE: this: SYSTEM REASON" when a save or the putting back
        // of a file's old text fails; lower case, as it follows a colon.
        statedir_set_file_error(error, errno, note, _("cannot note a temporary file"));
        return std::string();
    }
    return note;
}

std::string saveguard_keep_copy(const std::string &folder, const ProcessStamp &owner,
                                const std::string &target, const std::string &old_bytes,
                                const gchar *new_data, gsize new_len, GError **error) {
    const std::string record = record_text(target, old_bytes.size(), new_data, new_len);
    for (int tries = 0; tries < 100; tries++) {
        const std::string key = random_key();
        const std::string part = folder + G_DIR_SEPARATOR_S + entry_name(owner, key, PART);
        if (!write_new_file(
                part, {{record.data(), record.size()}, {old_bytes.data(), old_bytes.size()}})) {
            if (errno == EEXIST)
                continue;
            // TRANSLATORS: Shown as "FILE: this: SYSTEM REASON" when a save or the putting back
            // of a file's old text fails; lower case, as it follows a colon.
            statedir_set_file_error(error, errno, part, _("cannot keep a copy of the old text"));
            return std::string();
        }
        const std::string copy = folder + G_DIR_SEPARATOR_S + entry_name(owner, key, COPY);
        if (g_rename(part.c_str(), copy.c_str()) != 0) {
            int saved = errno;
            g_unlink(part.c_str());
            statedir_set_file_error(error, saved, copy, _("cannot keep a copy of the old text"));
            return std::string();
        }
        fdwrite_sync_folder(folder.c_str());
        return copy;
    }
    statedir_set_file_error(error, EEXIST, folder, _("cannot keep a copy of the old text"));
    return std::string();
}

void saveguard_forget(const std::string &file) {
    if (!file.empty())
        g_unlink(file.c_str());
}

std::vector<SaveguardCopy> saveguard_sweep(const std::string &folder) {
    std::vector<SaveguardCopy> copies;
    GDir *dir = g_dir_open(folder.c_str(), 0, nullptr);
    if (!dir)
        return copies;
    const ProcessStamp self = statedir_own_stamp();
    while (const gchar *name = g_dir_read_name(dir)) {
        EntryName entry;
        if (!parse_entry_name(name, &entry) || entry.owner == self ||
            statedir_stamp_alive(entry.owner))
            continue;
        const std::string file = folder + G_DIR_SEPARATOR_S + name;
        if (entry.kind == NOTE) {
            remove_temp(noted_temp(file, entry.key));
            g_unlink(file.c_str());
        } else if (entry.kind == PART) {
            g_unlink(file.c_str());
        } else if (entry.kind == COPY) {
            SaveguardCopy copy;
            copy.file = file;
            copy.owner = entry.owner;
            // A copy that cannot be read is left where it is for the user to look at.
            if (read_record(file, &copy))
                copies.push_back(copy);
        }
    }
    g_dir_close(dir);
    std::stable_sort(copies.begin(), copies.end(),
                     [](const auto &a, const auto &b) { return a.time < b.time; });
    return copies;
}

SaveguardFileState saveguard_file_state(const SaveguardCopy &copy) {
    GStatBuf st;
    if (g_stat(copy.target.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return SAVEGUARD_FILE_OTHER;
    const guint64 size = guint64(st.st_size);
    if (size != copy.length && size != copy.new_length)
        return SAVEGUARD_FILE_OTHER;
    gchar *raw = nullptr;
    gsize len = 0;
    if (!g_file_get_contents(copy.target.c_str(), &raw, &len, nullptr))
        return SAVEGUARD_FILE_OTHER;
    GCharPtr now(raw);
    std::string old;
    if (len == copy.length && read_old_bytes(copy, &old, nullptr) &&
        memcmp(old.data(), raw, len) == 0)
        return SAVEGUARD_FILE_OLD;
    if (len == copy.new_length && checksum(raw, len) == copy.new_checksum)
        return SAVEGUARD_FILE_NEW;
    return SAVEGUARD_FILE_OTHER;
}

bool saveguard_adopt(SaveguardCopy &copy, const std::string &folder, const ProcessStamp &owner,
                     GError **error) {
    EntryName entry;
    GCharPtr base(g_path_get_basename(copy.file.c_str()));
    if (!parse_entry_name(base.get(), &entry)) {
        // TRANSLATORS: Shown as "FILE: this: SYSTEM REASON" when a save or the putting back
        // of a file's old text fails; lower case, as it follows a colon.
        statedir_set_file_error(error, EINVAL, copy.file,
                                _("cannot take over the copy of the old text"));
        return false;
    }
    const std::string file = folder + G_DIR_SEPARATOR_S + entry_name(owner, entry.key, COPY);
    if (g_rename(copy.file.c_str(), file.c_str()) != 0) {
        statedir_set_file_error(error, errno, copy.file,
                                _("cannot take over the copy of the old text"));
        return false;
    }
    copy.file = file;
    copy.owner = owner;
    return true;
}

bool saveguard_restore(const SaveguardCopy &copy, GError **error) {
    std::string old;
    if (!read_old_bytes(copy, &old, error))
        return false;
    const int fd = open(copy.target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    const bool ok = fd >= 0 && fdwrite_finish(fd, fdwrite_rewrite(fd, old.data(), old.size()),
                                              false); // flushed by the rewrite
    if (!ok) {
        const int saved = errno;
        // TRANSLATORS: Shown as "FILE: this: SYSTEM REASON" when a save or the putting back
        // of a file's old text fails; lower case, as it follows a colon.
        statedir_set_file_error(error, saved, copy.target, _("cannot put the old text back"));
        return false;
    }
    saveguard_forget(copy.file);
    return true;
}
