// SPDX-License-Identifier: GPL-2.0-or-later
// A draft file is a short record of "key=value" lines after a first line naming the format,
// an empty line, and the text itself. Path and character set are %-escaped, so that any bytes
// of a file name survive and the record stays one line per field.
#include "file/draft.h"

#include "base/gptr.h"
#include "base/i18n.h"
#include "file/bom.h"
#include "file/fdwrite.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char MAGIC[] = "vellit draft 1\n";
// draft_file_for puts this after the owner's stamp, and stamp_of looks for it to find the stamp
// again. A name without it is no draft to draft_list_orphans, which is how a file renamed from
// STAMP.draft to STAMP.damaged drops out of the list.
constexpr char SUFFIX[] = ".draft";
constexpr char ASIDE_SUFFIX[] = ".damaged";

// The name goes through g_filename_display_name because a file name may hold bytes that are not
// UTF-8, while an error message has to be UTF-8.
void set_damaged_error(GError **error, const std::string &file, const char *why) {
    GCharPtr shown(g_filename_display_name(file.c_str()));
    g_set_error(error, G_FILE_ERROR, G_FILE_ERROR_INVAL, "%s: %s", shown.get(), why);
}

// Two whole numbers joined by a dot, not a decimal fraction: 5 seconds and 7 nanoseconds give
// "5.7", without padding. parse_time reads both halves as integers, so the two must change
// together.
std::string time_text(const struct timespec &t) {
    return std::to_string(gint64(t.tv_sec)) + "." + std::to_string(glong(t.tv_nsec));
}

// The document's file as its text was read, for the check of another program's change.
std::string base_text(const DiskState &base) {
    // With no known base the record gets no "base-" line at all, so parse_base_field never runs
    // for it and never sets known.
    if (!base.known)
        return std::string();
    const DiskStat &s = base.loaded;
    std::string r = "base-exists=" + std::string(s.exists ? "1" : "0") + "\n";
    if (s.exists) {
        r += "base-device=" + std::to_string(guint64(s.dev)) + "\n";
        r += "base-inode=" + std::to_string(guint64(s.ino)) + "\n";
        r += "base-size=" + std::to_string(gint64(s.size)) + "\n";
        r += "base-mtime=" + time_text(s.mtime) + "\n";
        r += "base-ctime=" + time_text(s.ctime) + "\n";
    }
    static const char hex[] = "0123456789abcdef";
    std::string digest;
    // The high half of the byte comes first, so 0x3f becomes "3f", the order parse_digest expects.
    for (guint8 b : base.digest)
        digest += std::string{hex[b >> 4], hex[b & 15]};
    // Written for a file that does not exist too, because reading this field is what sets known.
    return r + "base-md5=" + digest + "\n";
}

// length is the size of the text in bytes and has to be known before the text is written, since
// the record stands in front of it. A path or charset that is not set gets no line, because
// unescape_into refuses an empty value.
std::string record_text(const DraftMeta &meta, gsize length) {
    std::string r = MAGIC;
    r += "time=" + std::to_string(meta.time) + "\n";
    if (meta.has_path)
        r += "path=" + statedir_record_value(meta.path) + "\n";
    if (meta.has_charset)
        r += "charset=" + statedir_record_value(meta.charset) + "\n";
    r += "forced=" + std::to_string(meta.forced) + "\n";
    // The character's code in decimal, as in "lineend=10" for a line feed, so that no raw line
    // break gets into a record made of lines.
    r += "lineend=" + std::to_string(int(meta.lineend)) + "\n";
    r += "kept-lineends=" + std::string(meta.kept_lineends ? "1" : "0") + "\n";
    // Keys that older versions pass over, so that they still read these drafts.
    if (const gchar *mark = bom_charset(meta.bom))
        r += std::string("bom=") + mark + "\n";
    if (meta.lossy)
        r += "lossy=1\n";
    r += "cursor=" + std::to_string(meta.cursor) + "\n";
    r += base_text(meta.base);
    // The second line break makes the empty line that ends the record; the text starts at the very
    // next byte.
    r += "length=" + std::to_string(length) + "\n\n";
    return r;
}

// The whole string must be one decimal number from min to max, both included: an empty value or
// "12x" fails.
bool parse_number(const char *text, gint64 min, gint64 max, gint64 *out) {
    return g_ascii_string_to_signed(text, 10, min, max, out, nullptr);
}

// Fails on a broken escape, on an escaped zero byte and on an empty result; out is then left as it
// was.
bool unescape_into(const char *value, std::string *out) {
    GCharPtr raw(g_uri_unescape_string(value, nullptr));
    if (!raw || !*raw)
        return false;
    *out = raw.get();
    return true;
}

bool parse_time(const char *text, struct timespec *out) {
    const char *dot = strchr(text, '.');
    gint64 sec = 0, nsec = 0;
    // The part before the dot is copied out because parse_number takes only a string that is a
    // number to its end. "5.7" gives 5 seconds and 7 nanoseconds; the upper bound keeps the
    // nanoseconds below one second.
    if (!dot || !parse_number(std::string(text, dot).c_str(), 0, G_MAXINT64, &sec) ||
        !parse_number(dot + 1, 0, 999999999, &nsec))
        return false;
    out->tv_sec = time_t(sec);
    out->tv_nsec = glong(nsec);
    return true;
}

// The length and the digits are checked before the loop, so it stays inside text and
// g_ascii_xdigit_value never returns -1. The pair "3f" gives 3 << 4 | 15 = 63. out is written only
// when the whole digest is good.
bool parse_digest(const char *text, guint8 out[16]) {
    if (strlen(text) != 32 || strspn(text, "0123456789abcdef") != 32)
        return false;
    for (int i = 0; i < 16; i++)
        out[i] =
            guint8(g_ascii_xdigit_value(text[2 * i]) << 4 | g_ascii_xdigit_value(text[2 * i + 1]));
    return true;
}

// One "base-" field: the file as the text was read; false for anything malformed.
bool parse_base_field(const std::string &key, const char *value, DiskState *base) {
    // The fields fill only the loaded state; parse_record copies it to seen once the whole record
    // is read.
    DiskStat &s = base->loaded;
    guint64 u = 0;
    gint64 n = 0;
    if (key == "base-exists" && parse_number(value, 0, 1, &n))
        return s.exists = n == 1, true;
    if (key == "base-device" && g_ascii_string_to_unsigned(value, 10, 0, G_MAXUINT64, &u, nullptr))
        return s.dev = dev_t(u), true;
    if (key == "base-inode" && g_ascii_string_to_unsigned(value, 10, 0, G_MAXUINT64, &u, nullptr))
        return s.ino = ino_t(u), true;
    if (key == "base-size" && parse_number(value, 0, G_MAXINT64, &n))
        return s.size = off_t(n), true;
    if (key == "base-mtime")
        return parse_time(value, &s.mtime);
    if (key == "base-ctime")
        return parse_time(value, &s.ctime);
    // known follows the digest: it becomes true only when all 16 bytes could be read.
    if (key == "base-md5")
        return (base->known = parse_digest(value, base->digest));
    return true; // a field of a later version
}

// One field of the record; false for anything malformed.
bool parse_field(const std::string &key, const char *value, DraftMeta *meta, guint64 *length,
                 bool *has_length) {
    gint64 n = 0;
    // The whole "base-" family is handed on first, so a new key with that prefix belongs in
    // parse_base_field and would never reach the tests below.
    if (g_str_has_prefix(key.c_str(), "base-"))
        return parse_base_field(key, value, &meta->base);
    // The flag takes the result of the unescaping, so has_path is true only together with a usable
    // path.
    if (key == "path")
        return (meta->has_path = unescape_into(value, &meta->path));
    if (key == "charset")
        return (meta->has_charset = unescape_into(value, &meta->charset));
    // From here on a key and its value are tested together. A known key with a bad value, such as
    // "forced=2", matches no test and reaches the last return, which names the key and gives
    // false; an unknown key gives true there. A new key that must not be malformed has to be added
    // to that list as well.
    if (key == "time" && parse_number(value, 0, G_MAXINT64, &n))
        return meta->time = n, true;
    if (key == "forced" && parse_number(value, 0, 1, &n))
        return meta->forced = gint(n), true;
    if (key == "lineend" && parse_number(value, 0, 255, &n) && (n == 10 || n == 13 || n == 23))
        return meta->lineend = char(n), true;
    if (key == "kept-lineends" && parse_number(value, 0, 1, &n))
        return meta->kept_lineends = n == 1, true;
    // A mark this version does not know is left off: the text matters more.
    if (key == "bom")
        return meta->bom = bom_of_charset(value), true;
    if (key == "lossy" && parse_number(value, 0, 1, &n))
        return meta->lossy = gint(n), true;
    if (key == "cursor" && parse_number(value, 0, G_MAXINT64, &n))
        return meta->cursor = n, true;
    // has_length is kept apart from the number because 0 is a valid length, that of an empty text.
    if (key == "length" && parse_number(value, 0, G_MAXINT64, &n))
        return *length = guint64(n), *has_length = true;
    // Fields of later versions are passed over.
    return key != "time" && key != "forced" && key != "lineend" && key != "lossy" &&
           key != "cursor" && key != "length" && key != "kept-lineends";
}

// The record at the start of data; sets *text_at to where the text begins.
bool parse_record(const char *data, gsize len, DraftMeta *meta, gsize *text_at, guint64 *length) {
    *meta = DraftMeta();
    bool has_length = false;
    auto field = [&](const std::string &key, const char *value) {
        return parse_field(key, value, meta, length, &has_length);
    };
    if (!statedir_parse_record(data, len, MAGIC, field, text_at) || !has_length)
        return false;
    // A restored document starts with the same state as loaded and as last seen, so the two differ
    // only after a later look at the disk.
    meta->base.seen = meta->base.loaded;
    return true;
}

// The size is compared first, since s.size() - n would wrap around for a name shorter than the
// suffix.
bool ends_with(const std::string &s, const char *suffix) {
    const size_t n = strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// The owner named by a draft's file name, or by a temporary file's ("STAMP.draft.XXXXXX").
bool stamp_of(const std::string &name, bool *temporary, ProcessStamp *stamp) {
    // The first ".draft" ends the stamp. "STAMP.draft" leaves an empty rest and is a draft,
    // "STAMP.draft.ab12cd" leaves ".ab12cd" and is temporary, "STAMP.drafts" is refused. A name
    // that starts with the suffix has no owner.
    size_t at = name.find(SUFFIX);
    if (at == std::string::npos || at == 0)
        return false;
    const std::string rest = name.substr(at + strlen(SUFFIX));
    if (!rest.empty() && rest[0] != '.')
        return false;
    *temporary = !rest.empty();
    return statedir_stamp_from_string(name.substr(0, at).c_str(), stamp);
}

// Nanoseconds since the epoch in one number, so that drafts written within the same second still
// sort: 3 s and 5 ns give 3000000005. A file that cannot be examined gives 0 and sorts as the
// oldest.
gint64 modification_time(const StateFile &file) {
    struct stat st;
    if (!statedir_stat(file, &st))
        return 0;
    return gint64(st.st_mtim.tv_sec) * G_GINT64_CONSTANT(1000000000) + st.st_mtim.tv_nsec;
}

} // namespace

// The name depends on the owner alone, so a process has one draft per folder and each commit goes
// to the same name.
StateFile draft_file_for(const StateFolder &folder, const ProcessStamp &owner) {
    return StateFile{folder, statedir_stamp_to_string(owner) + SUFFIX};
}

// Writes the record and then the text to a new file beside the draft, which stays untouched until
// draft_commit. On success the caller has to commit or remove the file returned; on failure it is
// already removed, error is set and the result is empty.
StateFile draft_write_temp(const StateFolder &folder, const ProcessStamp &owner,
                           const DraftMeta &meta, gsize length, const DraftText &text, bool sync,
                           GError **error) {
    StateFile temp{folder, std::string()};
    // The name is the draft's own with a dot and a unique ending. That lets draft_commit recover
    // the final name by cutting the ending off, and lets stamp_of recognise a file left behind by
    // a process that ended.
    int fd = statedir_create_temp(folder, draft_file_for(folder, owner).name + ".", &temp.name);
    if (fd < 0) {
        // errno is saved at once, since the calls that build the message may change it.
        const int saved = errno;
        statedir_set_file_error(error, saved, folder.path, _("cannot write the draft"));
        return StateFile();
    }
    const std::string record = record_text(meta, length);
    bool ok = fdwrite_all(fd, record.data(), record.size());
    gsize written = 0;
    // Returning ok asks the source to stop after a failed write. Should it go on, the test of ok
    // keeps further pieces from being written after a gap.
    text([&](const gchar *data, gsize len) {
        ok = ok && fdwrite_all(fd, data, len);
        written += len;
        return ok;
    });
    // A text that came out otherwise than measured would be a damaged draft.
    if (ok && written != length) {
        // No system call failed here, so errno is set by hand to give the message below a reason.
        ok = false;
        errno = EIO;
    }
    if (!fdwrite_finish(fd, ok, sync)) {
        // Saved before statedir_remove, whose own calls could replace the reason for the failure.
        const int saved = errno;
        statedir_remove(temp);
        statedir_set_file_error(error, saved, temp.path(), _("cannot write the draft"));
        return StateFile();
    }
    return temp;
}

StateFile draft_write_temp(const StateFolder &folder, const ProcessStamp &owner,
                           const DraftMeta &meta, const DraftText &text, bool sync,
                           GError **error) {
    // The text is run through twice, first only to add up its size for the record and then to be
    // written. It must give the same bytes both times, or the length check fails the write.
    gsize length = 0;
    text([&](const gchar *, gsize len) {
        length += len;
        return true;
    });
    return draft_write_temp(folder, owner, meta, length, text, sync, error);
}

namespace {

// The function returned refers to the vector and does not copy it, so pieces must outlive it. Here
// it is used up within the caller's own call.
DraftText pieces_of(const std::vector<std::string> &pieces) {
    return [&pieces](const std::function<bool(const gchar *, gsize)> &take) {
        for (const std::string &p : pieces)
            if (!take(p.data(), p.size()))
                return;
    };
}

} // namespace

StateFile draft_write_temp(const StateFolder &folder, const ProcessStamp &owner,
                           const DraftMeta &meta, const std::vector<std::string> &pieces, bool sync,
                           GError **error) {
    return draft_write_temp(folder, owner, meta, pieces_of(pieces), sync, error);
}

// Uses up temp either way: it gets the draft's name or, when the rename fails, is removed.
bool draft_commit(const StateFile &temp, GError **error) {
    // Cutting at the last dot turns "STAMP.draft.ab12cd" into "STAMP.draft".
    const StateFile final{temp.folder, temp.name.substr(0, temp.name.rfind('.'))};
    if (!statedir_rename(temp.folder, temp.name, final.name)) {
        int saved = errno;
        statedir_remove(temp);
        statedir_set_file_error(error, saved, final.path(), _("cannot write the draft"));
        return false;
    }
    return true;
}

bool draft_write(const StateFolder &folder, const ProcessStamp &owner, const DraftMeta &meta,
                 const DraftText &text, bool sync, GError **error) {
    const StateFile temp = draft_write_temp(folder, owner, meta, text, sync, error);
    if (temp.empty() || !draft_commit(temp, error))
        return false;
    // The new name is a change to the folder, which syncing the file's bytes does not cover, so
    // the folder is synced after the rename.
    if (sync)
        statedir_sync(folder);
    return true;
}

bool draft_write(const StateFolder &folder, const ProcessStamp &owner, const DraftMeta &meta,
                 const std::vector<std::string> &pieces, bool sync, GError **error) {
    return draft_write(folder, owner, meta, pieces_of(pieces), sync, error);
}

namespace {

// The record, the length of the text and its UTF-8; the text is kept when text is given.
bool parse_checked(const gchar *data, gsize len, const std::string &name, DraftMeta *meta,
                   std::string *text, GError **error) {
    gsize text_at = 0;
    guint64 length = 0;
    // Only the search for the record is limited to STATEDIR_MAX_RECORD; the text behind it may be
    // of any size.
    if (!parse_record(data, std::min(len, STATEDIR_MAX_RECORD), meta, &text_at, &length)) {
        set_damaged_error(error, name, _("not a readable draft"));
        return false;
    }
    // The rest must match exactly, so a file with extra bytes is refused like one cut short: after
    // a record of 100 bytes with "length=20" the file must have 120.
    if (len - text_at != length) {
        set_damaged_error(error, name, _("the draft's text is incomplete"));
        return false;
    }
    // With a length given, g_utf8_validate also refuses zero bytes. The cast cannot turn negative,
    // which would mean text up to a zero byte, because parse_field allows no length above
    // G_MAXINT64.
    if (!g_utf8_validate(data + text_at, gssize(length), nullptr)) {
        set_damaged_error(error, name, _("the draft's text is not valid UTF-8"));
        return false;
    }
    // Reached only after every check, so a refused draft leaves the caller's text as it was.
    if (text)
        text->assign(data + text_at, length);
    return true;
}

} // namespace

bool draft_parse(const gchar *data, gsize len, const std::string &name, DraftMeta *meta,
                 std::string *text, GError **error) {
    // Without text only the record is checked, because data may then be just the head of a draft,
    // as from draft_read_meta, and its length could not match.
    if (text)
        return parse_checked(data, len, name, meta, text, error);
    gsize text_at = 0;
    guint64 length = 0;
    if (!parse_record(data, std::min(len, STATEDIR_MAX_RECORD), meta, &text_at, &length)) {
        set_damaged_error(error, name, _("not a readable draft"));
        return false;
    }
    return true;
}

bool draft_read_meta(const StateFile &file, DraftMeta *meta, GError **error) {
    std::string head;
    if (!statedir_read_file(file, STATEDIR_MAX_RECORD, &head, nullptr, error))
        return false;
    return draft_parse(head.data(), head.size(), file.path(), meta, nullptr, error);
}

bool draft_read(const StateFile &file, DraftMeta *meta, std::string *text, GError **error) {
    std::string bytes;
    if (!statedir_read_file(file, G_MAXSIZE, &bytes, nullptr, error))
        return false;
    // Calls parse_checked and not draft_parse, so that the length and the UTF-8 are checked even
    // when text is null; draft_check depends on this.
    return parse_checked(bytes.data(), bytes.size(), file.path(), meta, text, error);
}

bool draft_check(const StateFile &file, DraftMeta *meta, GError **error) {
    return draft_read(file, meta, nullptr, error);
}

std::vector<DraftEntry> draft_list_orphans(const StateFolder &folder) {
    std::vector<std::pair<gint64, DraftEntry>> found;
    const ProcessStamp self = statedir_own_stamp();
    for (const std::string &name : statedir_list(folder)) {
        bool temporary = false;
        DraftEntry entry;
        entry.file = StateFile{folder, name};
        // Drafts of this process and of others still running are left alone, their temporary files
        // included, since those may be in the middle of being written.
        if (!stamp_of(name, &temporary, &entry.owner) || entry.owner == self ||
            !statedir_is_regular(entry.file) || statedir_stamp_alive(entry.owner))
            continue;
        // A temporary file whose owner is gone was never committed and may be incomplete, so it is
        // deleted and not offered.
        if (temporary)
            statedir_remove(entry.file);
        else
            found.push_back({modification_time(entry.file), entry});
    }
    // Oldest first; drafts with equal times keep the order in which the folder listed them.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<DraftEntry> orphans;
    for (auto &f : found)
        orphans.push_back(std::move(f.second));
    return orphans;
}

bool draft_adopt(const DraftEntry &entry, const ProcessStamp &owner, GError **error) {
    const StateFolder &folder = entry.file.folder;
    // The owner stands only in the file name, not in the record, so a rename is the whole handover
    // and the content stays as it is.
    if (!statedir_rename(folder, entry.file.name, draft_file_for(folder, owner).name)) {
        const int saved = errno;
        statedir_set_file_error(error, saved, entry.file.path(), _("cannot take over the draft"));
        return false;
    }
    return true;
}

StateFile draft_set_aside(const StateFile &file, GError **error) {
    const std::string &name = file.name;
    const std::string base =
        ends_with(name, SUFFIX) ? name.substr(0, name.size() - strlen(SUFFIX)) : name;
    StateFile target{file.folder, base + ASIDE_SUFFIX};
    struct stat st;
    // Tries STAMP.damaged, then STAMP-1.damaged, STAMP-2.damaged and so on until a name is free,
    // so that drafts set aside earlier are kept.
    for (int i = 1; statedir_stat(target, &st); i++)
        target.name = base + "-" + std::to_string(i) + ASIDE_SUFFIX;
    if (!statedir_rename(file.folder, name, target.name)) {
        const int saved = errno;
        statedir_set_file_error(error, saved, file.path(), _("cannot set the draft aside"));
        return StateFile();
    }
    return target;
}

bool draft_remove(const StateFolder &folder, const ProcessStamp &owner) {
    // A draft that is not there counts as removed, so calling this twice or before the first write
    // succeeds.
    return statedir_remove(draft_file_for(folder, owner)) || errno == ENOENT;
}
