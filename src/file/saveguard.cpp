// SPDX-License-Identifier: GPL-2.0-or-later
// The folder holds, per guarded save, files named "STAMP.KEY.KIND": KIND "temp" is a note whose
// contents are the path of a temporary file ".vellit-KEY", "part" a copy still being written,
// "old" a complete copy: a record of "key=value" lines after a line naming the format, an
// empty line, and the old bytes.
#include "file/saveguard.h"

#include "base/gptr.h"
#include "base/i18n.h"
#include "file/fdwrite.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <glib/gstdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char FOLDER[] = "saves";
constexpr char MAGIC[] = "vellit old bytes 1\n";
constexpr char TEMP_PREFIX[] = ".vellit-";
constexpr int KEY_LENGTH = 8;
constexpr char KEY_CHARS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// A temporary file untouched for this long is no longer being written.
constexpr gint64 LEFTOVER_SECONDS = 60;
constexpr gsize MAX_NOTE = 16 * 1024;
// The new bytes are told by at most this many blocks, each by the first BLOCK_DIGEST_CHARS
// hexadecimal digits of its SHA-256, so that the record stays small. Blocks are whole pages:
// a kill cuts a write to a file at a page's end.
constexpr gsize MAX_BLOCKS = 2048;
constexpr gsize PAGE = 4096;
constexpr gsize BLOCK_DIGEST_CHARS = 16;

constexpr char NOTE[] = "temp";
constexpr char PART[] = "part";
constexpr char COPY[] = "old";
constexpr char ASIDE[] = "aside";

std::string random_key() {
    std::string key;
    for (int i = 0; i < KEY_LENGTH; i++)
        key += KEY_CHARS[g_random_int_range(0, int(sizeof KEY_CHARS - 1))];
    return key;
}

// Writes the pieces to a new file and flushes it; false (errno set, nothing left) on failure.
bool write_new_file(const StateFile &file,
                    std::initializer_list<std::pair<const char *, gsize>> pieces) {
    int fd = statedir_open_at(file.folder, file.name, O_WRONLY | O_CREAT | O_EXCL);
    if (fd < 0)
        return false;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    bool ok = true;
    for (const auto &piece : pieces)
        ok = ok && fdwrite_all(fd, piece.first, piece.second);
    if (fdwrite_finish(fd, ok))
        return true;
    const int saved = errno;
    statedir_remove(file);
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

gsize block_size(gsize new_len) {
    const gsize per_block = (new_len + MAX_BLOCKS - 1) / MAX_BLOCKS;
    return std::max(PAGE, (per_block + PAGE - 1) / PAGE * PAGE);
}

std::string block_digest(const gchar *data, gsize len) {
    return checksum(data, len).substr(0, BLOCK_DIGEST_CHARS);
}

std::string record_text(const std::string &target, gsize length, SaveguardNewBytes &new_bytes) {
    std::string r = MAGIC;
    r += "path=" + statedir_record_value(target) + "\n";
    r += "time=" + std::to_string(g_get_real_time() / G_USEC_PER_SEC) + "\n";
    r += "length=" + std::to_string(length) + "\n";
    return r + new_bytes.record_lines() + "\n";
}

bool parse_unsigned(const char *text, guint64 *out) {
    return g_ascii_string_to_unsigned(text, 10, 0, G_MAXINT64, out, nullptr);
}

bool is_hex(const char *value, gsize len) {
    return strlen(value) == len && strspn(value, "0123456789abcdef") == len;
}

bool parse_blocks(const char *value, SaveguardCopy *copy) {
    const gsize len = strlen(value);
    if (len % BLOCK_DIGEST_CHARS != 0 || !is_hex(value, len))
        return false;
    copy->new_blocks.clear();
    for (gsize at = 0; at < len; at += BLOCK_DIGEST_CHARS)
        copy->new_blocks.emplace_back(value + at, BLOCK_DIGEST_CHARS);
    return true;
}

bool parse_field(const std::string &key, const char *value, SaveguardCopy *copy) {
    if (key == "path") {
        GCharPtr raw(g_uri_unescape_string(value, nullptr));
        if (!raw || !g_path_is_absolute(raw.get()))
            return false;
        copy->target = raw.get();
        return true;
    }
    if (key == "new-sha256") {
        copy->new_checksum = value;
        return is_hex(value, 64);
    }
    if (key == "new-blocks")
        return parse_blocks(value, copy);
    guint64 n = 0;
    if (key != "time" && key != "length" && key != "new-length" && key != "block")
        return true; // a field of a later version, passed over
    if (!parse_unsigned(value, &n))
        return false;
    if (key == "time")
        copy->time = gint64(n);
    else if (key == "length")
        copy->length = n;
    else if (key == "new-length")
        copy->new_length = n;
    else
        copy->block = n;
    return true;
}

// Blocks that cover the new bytes exactly, or none at all.
bool blocks_fit(const SaveguardCopy &copy) {
    if (copy.block == 0)
        return copy.new_blocks.empty();
    return copy.new_blocks.size() == (copy.new_length + copy.block - 1) / copy.block;
}

// The old bytes of a copy, checked against its record.
bool read_old_bytes(const SaveguardCopy &copy, std::string *bytes, GError **error) {
    std::string raw;
    if (!statedir_read_file(copy.file, G_MAXSIZE, &raw, nullptr, error))
        return false;
    SaveguardCopy check;
    gsize at = 0;
    if (!saveguard_parse_record(raw.data(), raw.size(), &check, &at) ||
        raw.size() - at != copy.length) {
        GCharPtr shown(g_filename_display_name(copy.file.path().c_str()));
        // TRANSLATORS: Shown as "FILE: this", FILE being the copy of a file's old text that
        // is kept while the file is saved.
        g_set_error(error, G_FILE_ERROR, G_FILE_ERROR_INVAL, "%s: %s", shown.get(),
                    _("the copy of the old text is damaged"));
        return false;
    }
    bytes->assign(raw, at, std::string::npos);
    return true;
}

bool read_record(const StateFile &file, SaveguardCopy *copy) {
    std::string head;
    gsize bytes_at = 0;
    return statedir_read_file(file, STATEDIR_MAX_RECORD, &head, nullptr, nullptr) &&
           saveguard_parse_record(head.data(), head.size(), copy, &bytes_at);
}

// The temporary file that a note names, when the note is one the program wrote.
std::string noted_temp(const StateFile &note, const std::string &key) {
    std::string temp;
    bool complete = false;
    if (!statedir_read_file(note, MAX_NOTE, &temp, &complete, nullptr) || !complete)
        return std::string();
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

SaveguardNewBytes::SaveguardNewBytes() : whole_(g_checksum_new(G_CHECKSUM_SHA256)) {}

SaveguardNewBytes::~SaveguardNewBytes() {
    g_checksum_free(whole_);
    if (block_)
        g_checksum_free(block_);
}

void SaveguardNewBytes::add(const gchar *data, gsize len) {
    g_checksum_update(whole_, reinterpret_cast<const guchar *>(data), gssize(len));
    length_ += len;
}

void SaveguardNewBytes::end_block() {
    blocks_ += std::string(g_checksum_get_string(block_)).substr(0, BLOCK_DIGEST_CHARS);
    g_checksum_reset(block_);
    in_block_ = 0;
}

void SaveguardNewBytes::add_to_blocks(const gchar *data, gsize len) {
    if (!block_) {
        checksum_ = g_checksum_get_string(whole_);
        block_size_ = block_size(length_);
        block_ = g_checksum_new(G_CHECKSUM_SHA256);
    }
    while (len > 0) {
        const gsize n = std::min<guint64>(len, block_size_ - in_block_);
        g_checksum_update(block_, reinterpret_cast<const guchar *>(data), gssize(n));
        in_block_ += n;
        data += n;
        len -= n;
        if (in_block_ == block_size_)
            end_block();
    }
}

std::string SaveguardNewBytes::record_lines() {
    if (!block_)
        add_to_blocks("", 0); // no bytes at all
    if (in_block_ > 0)
        end_block();
    std::string r = "new-length=" + std::to_string(length_) + "\n";
    r += "new-sha256=" + checksum_ + "\n";
    r += "block=" + std::to_string(block_size_) + "\n";
    return r + "new-blocks=" + blocks_ + "\n";
}

StateFolder saveguard_folder(GError **error) {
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

namespace {

bool is_temp_name(const char *name) {
    const size_t n = strlen(TEMP_PREFIX);
    return strncmp(name, TEMP_PREFIX, n) == 0 && strlen(name) == n + KEY_LENGTH &&
           strspn(name + n, KEY_CHARS) == size_t(KEY_LENGTH);
}

// A save under way holds a lock on its temporary file; one just made may not have it yet, so
// only a file untouched for a while counts as left behind.
bool left_behind(int fd, gint64 now) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == getuid() &&
           now - gint64(st.st_mtime) > LEFTOVER_SECONDS && flock(fd, LOCK_EX | LOCK_NB) == 0;
}

} // namespace

void saveguard_remove_leftovers(const std::string &dir) {
    GDir *d = g_dir_open(dir.c_str(), 0, nullptr);
    if (!d)
        return;
    const gint64 now = g_get_real_time() / G_USEC_PER_SEC;
    while (const gchar *name = g_dir_read_name(d)) {
        if (!is_temp_name(name))
            continue;
        const std::string file = dir + G_DIR_SEPARATOR_S + name;
        const int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (left_behind(fd, now))
            g_unlink(file.c_str());
        close(fd);
    }
    g_dir_close(d);
}

StateFile saveguard_note_temp(const StateFolder &folder, const ProcessStamp &owner,
                              const std::string &temp, GError **error) {
    g_return_val_if_fail(g_path_is_absolute(temp.c_str()), StateFile());
    GCharPtr base(g_path_get_basename(temp.c_str()));
    const std::string key = std::string(base.get()).substr(sizeof TEMP_PREFIX - 1);
    const StateFile note{folder, entry_name(owner, key, NOTE)};
    if (!write_new_file(note, {{temp.data(), temp.size()}})) {
        // TRANSLATORS: Shown as "FILE: this: SYSTEM REASON" when a save or the putting back
        // of a file's old text fails; lower case, as it follows a colon.
        statedir_set_file_error(error, errno, note.path(), _("cannot note a temporary file"));
        return StateFile();
    }
    return note;
}

StateFile saveguard_keep_copy(const StateFolder &folder, const ProcessStamp &owner,
                              const std::string &target, const std::string &old_bytes,
                              SaveguardNewBytes &new_bytes, GError **error) {
    const std::string record = record_text(target, old_bytes.size(), new_bytes);
    // TRANSLATORS: Shown as "FILE: this: SYSTEM REASON" when a save or the putting back of a
    // file's old text fails; lower case, as it follows a colon.
    const char *what = _("cannot keep a copy of the old text");
    for (int tries = 0; tries < 100; tries++) {
        const std::string key = random_key();
        const StateFile part{folder, entry_name(owner, key, PART)};
        if (!write_new_file(
                part, {{record.data(), record.size()}, {old_bytes.data(), old_bytes.size()}})) {
            if (errno == EEXIST)
                continue;
            statedir_set_file_error(error, errno, part.path(), what);
            return StateFile();
        }
        const StateFile copy{folder, entry_name(owner, key, COPY)};
        if (!statedir_rename(folder, part.name, copy.name)) {
            int saved = errno;
            statedir_remove(part);
            statedir_set_file_error(error, saved, copy.path(), what);
            return StateFile();
        }
        statedir_sync(folder);
        return copy;
    }
    statedir_set_file_error(error, EEXIST, folder.path, what);
    return StateFile();
}

StateFile saveguard_keep_copy(const StateFolder &folder, const ProcessStamp &owner,
                              const std::string &target, const std::string &old_bytes,
                              const gchar *new_data, gsize new_len, GError **error) {
    SaveguardNewBytes new_bytes;
    new_bytes.add(new_data, new_len);
    new_bytes.add_to_blocks(new_data, new_len);
    return saveguard_keep_copy(folder, owner, target, old_bytes, new_bytes, error);
}

void saveguard_forget(const StateFile &file) {
    if (!file.empty())
        statedir_remove(file);
}

std::vector<SaveguardCopy> saveguard_sweep(const StateFolder &folder) {
    std::vector<SaveguardCopy> copies;
    const ProcessStamp self = statedir_own_stamp();
    for (const std::string &name : statedir_list(folder)) {
        EntryName entry;
        const StateFile file{folder, name};
        if (!parse_entry_name(name, &entry) || entry.owner == self || !statedir_is_regular(file) ||
            statedir_stamp_alive(entry.owner))
            continue;
        if (entry.kind == NOTE) {
            remove_temp(noted_temp(file, entry.key));
            statedir_remove(file);
        } else if (entry.kind == PART) {
            statedir_remove(file);
        } else if (entry.kind == COPY) {
            SaveguardCopy copy;
            copy.file = file;
            copy.owner = entry.owner;
            // A copy that cannot be read is left where it is for the user to look at.
            if (read_record(file, &copy))
                copies.push_back(copy);
        }
    }
    std::stable_sort(copies.begin(), copies.end(),
                     [](const auto &a, const auto &b) { return a.time < b.time; });
    return copies;
}

namespace {

// Whether now is what an in-place write of the new bytes leaves when it is cut: the new bytes
// up to the cut, then the old ones (the file grows past the old end only with new bytes). The
// new bytes are checked block by block; a block of more than a page may hold the cut, and its
// new bytes cannot be checked then.
bool holds_cut_write(const std::string &now, const std::string &old, const SaveguardCopy &copy) {
    const gsize len = now.size(), block = copy.block, new_len = copy.new_length;
    if (block == 0 || len < old.size() || len > std::max<gsize>(old.size(), new_len))
        return false;
    gsize at = 0; // the new bytes are in place up to here
    for (const std::string &digest : copy.new_blocks) {
        const gsize end = std::min<gsize>(at + block, new_len);
        if (end > len || block_digest(now.data() + at, end - at) != digest)
            break;
        at = end;
    }
    const gsize unchecked = block > PAGE ? block : 0;
    if (len > old.size())
        return len - at <= unchecked;
    auto old_from = [&](gsize from) {
        return now.compare(from, len - from, old, from, len - from) == 0;
    };
    return old_from(at) || (unchecked && old_from(std::min(at + unchecked, len)));
}

} // namespace

SaveguardFileState saveguard_bytes_state(const std::string &now, const std::string &old,
                                         const SaveguardCopy &copy) {
    if (now == old)
        return SAVEGUARD_FILE_OLD;
    if (now.size() == copy.new_length && checksum(now.data(), now.size()) == copy.new_checksum)
        return SAVEGUARD_FILE_NEW;
    return holds_cut_write(now, old, copy) ? SAVEGUARD_FILE_INTERRUPTED : SAVEGUARD_FILE_CHANGED;
}

SaveguardFileState saveguard_file_state(const SaveguardCopy &copy) {
    GStatBuf st;
    if (g_lstat(copy.target.c_str(), &st) != 0)
        return errno == ENOENT ? SAVEGUARD_FILE_GONE : SAVEGUARD_FILE_CHANGED;
    if (!S_ISREG(st.st_mode))
        return SAVEGUARD_FILE_NOT_REGULAR;
    std::string now, old;
    GErrorOut error;
    if (!statedir_read_path(copy.target, G_MAXSIZE, &now, error.out()))
        return g_error_matches(error.get(), G_FILE_ERROR, G_FILE_ERROR_INVAL)
                   ? SAVEGUARD_FILE_NOT_REGULAR
                   : SAVEGUARD_FILE_CHANGED;
    if (!read_old_bytes(copy, &old, nullptr))
        return SAVEGUARD_FILE_CHANGED;
    return saveguard_bytes_state(now, old, copy);
}

bool saveguard_parse_record(const gchar *data, gsize len, SaveguardCopy *copy, gsize *bytes_at) {
    auto field = [copy](const std::string &key, const char *value) {
        return parse_field(key, value, copy);
    };
    return statedir_parse_record(data, std::min(len, STATEDIR_MAX_RECORD), MAGIC, field,
                                 bytes_at) &&
           !copy->target.empty() && !copy->new_checksum.empty() && blocks_fit(*copy);
}

void saveguard_forget_copies_of(const StateFolder &folder, const std::string &target) {
    const ProcessStamp self = statedir_own_stamp();
    for (const std::string &name : statedir_list(folder)) {
        EntryName entry;
        SaveguardCopy copy;
        const StateFile file{folder, name};
        if (parse_entry_name(name, &entry) && entry.kind == COPY &&
            (entry.owner == self || !statedir_stamp_alive(entry.owner)) &&
            read_record(file, &copy) && copy.target == target)
            statedir_remove(file);
    }
}

bool saveguard_adopt(SaveguardCopy &copy, const ProcessStamp &owner, GError **error) {
    EntryName entry;
    if (!parse_entry_name(copy.file.name, &entry)) {
        // TRANSLATORS: Shown as "FILE: this: SYSTEM REASON" when a save or the putting back
        // of a file's old text fails; lower case, as it follows a colon.
        statedir_set_file_error(error, EINVAL, copy.file.path(),
                                _("cannot take over the copy of the old text"));
        return false;
    }
    const StateFile file{copy.file.folder, entry_name(owner, entry.key, COPY)};
    if (!statedir_rename(file.folder, copy.file.name, file.name)) {
        statedir_set_file_error(error, errno, copy.file.path(),
                                _("cannot take over the copy of the old text"));
        return false;
    }
    copy.file = file;
    copy.owner = owner;
    return true;
}

namespace {

// The target opened for writing back: never through a link, never waiting on a FIFO, and only
// a regular file; created where none is left. -1 with errno set otherwise.
int open_target(const std::string &target) {
    int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    struct stat st;
    const int saved = fstat(fd, &st) != 0 ? errno : !S_ISREG(st.st_mode) ? EINVAL : 0;
    if (saved != 0) {
        close(fd);
        errno = saved;
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace

bool saveguard_restore(const SaveguardCopy &copy, GError **error) {
    std::string old;
    if (!read_old_bytes(copy, &old, error))
        return false;
    const int fd = open_target(copy.target);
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

StateFile saveguard_set_aside(const SaveguardCopy &copy, GError **error) {
    EntryName entry;
    const std::string &name = copy.file.name;
    const StateFile aside{copy.file.folder, parse_entry_name(name, &entry)
                                                ? entry_name(entry.owner, entry.key, ASIDE)
                                                : name + "." + ASIDE};
    if (!statedir_rename(aside.folder, name, aside.name)) {
        // TRANSLATORS: Shown as "FILE: this: SYSTEM REASON"; lower case, as it follows a colon.
        statedir_set_file_error(error, errno, copy.file.path(),
                                _("cannot set the copy of the old text aside"));
        return StateFile();
    }
    return aside;
}
