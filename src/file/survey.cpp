// SPDX-License-Identifier: GPL-2.0-or-later
#include "file/survey.h"

#include "base/worker.h"
#include "file/charset.h"
#include "file/charset_check.h"
#include "file/lineend.h"
#include "file/parts.h"
#include "file/readall.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Each part reads this much at a time, into a buffer that stays in the core's cache.
constexpr gsize PIECE = gsize(256) << 10;
// Parts of at least this size are looked over by threads of their own.
constexpr gsize PART_FROM = gsize(8) << 20;
constexpr gsize NONE = G_MAXSIZE;
constexpr char UTF8_MARK[] = "\xEF\xBB\xBF";

bool is_cont(guchar c) {
    return (c & 0xC0) == 0x80;
}

// The bytes at the end of p[0, len) that begin a character they do not finish.
gsize cut_character(const gchar *p, gsize len) {
    for (gsize back = 1; back <= MIN(len, 4); back++) {
        const guchar c = guchar(p[len - back]);
        if (is_cont(c))
            continue;
        const gsize need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return need > back ? back : 0;
    }
    return 0; // not UTF-8: the check finds it
}

// What one part of the bytes holds.
struct PartLook {
    bool plain = true; // no zero byte, no CR, and UTF-8
    gsize first_high = NONE;
    gsize first_esc = NONE; // looked for before the part's first byte that is not ASCII
    LinePiece lines;
};

void look_at(const gchar *p, gsize len, gsize offset, PartLook &look) {
    gsize high = len;
    if (memchr(p, '\0', len) || memchr(p, '\r', len) || !charset_utf8_check(p, len, &high)) {
        look.plain = false;
        return;
    }
    if (look.first_high == NONE) {
        if (const void *esc = memchr(p, 0x1B, high); esc && look.first_esc == NONE)
            look.first_esc = offset + gsize(static_cast<const gchar *>(esc) - p);
        if (high < len)
            look.first_high = offset + high;
    }
    look.lines = lineend_join(look.lines, lineend_measure(p, len));
}

// Looks over [from, to), which begins a character, a piece at a time; a character cut by a
// piece's end is carried to the start of the next.
PartLook look_over(const SurveyRead &read, gsize from, gsize to, std::vector<gchar> &buffer) {
    PartLook look;
    const gsize piece = buffer.size() - 4;
    gsize carried = 0;
    for (gsize at = from; at < to && look.plain;) {
        const gsize n = MIN(piece, to - at);
        if (!read(at, buffer.data() + carried, n)) {
            look.plain = false;
            break;
        }
        const gsize len = carried + n, start = at - carried;
        at += n;
        const gsize keep = at < to ? cut_character(buffer.data(), len) : 0;
        look_at(buffer.data(), len - keep, start, look);
        memmove(buffer.data(), buffer.data() + len - keep, keep);
        carried = keep;
    }
    return look;
}

// Where the parts begin: each where a character does, the last ending at size.
bool part_starts(const SurveyRead &read, gsize size, gsize count, std::vector<gsize> &starts) {
    starts.assign(count + 1, size);
    starts[0] = 0;
    for (gsize i = 1; i < count; i++) {
        gsize start = i * (size / count);
        gchar before[4];
        if (!read(start - 3, before, 4))
            return false;
        // A character has at most three continuation bytes.
        for (int back = 3; back > 0 && is_cont(guchar(before[back])); back--)
            start--;
        starts[i] = MAX(start, starts[i - 1]);
    }
    return true;
}

// Whether detection may take the text for HZ, whose escapes are ASCII; text that is not ASCII
// in the detection's sample is not read again for it.
bool may_be_hz(const SurveyRead &read, gsize size, gsize first_high) {
    if (first_high < CHARSET_CHECK_SAMPLE)
        return false;
    std::string start(MIN(size, CHARSET_CHECK_HZ_SCAN), '\0');
    return !read(0, &start[0], start.size()) || charset_check_may_be_hz(start.data(), start.size());
}

} // namespace

bool survey_bytes(const SurveyRead &read, gsize size, gsize keep, gsize piece, DocioText &doc) {
    g_return_val_if_fail(piece >= 4, false);
    gchar mark[3] = {};
    std::string head(MIN(keep, size), '\0');
    if (!read(0, mark, MIN(size, sizeof mark)) || memcmp(mark, UTF8_MARK, sizeof mark) == 0 ||
        !read(0, &head[0], head.size()))
        return false;
    const gsize count = parts_count(size, PART_FROM);
    std::vector<gsize> starts;
    if (!part_starts(read, size, count, starts))
        return false;
    std::vector<PartLook> looks(count);
    std::vector<std::vector<gchar>> buffers(count, std::vector<gchar>(piece + 4));
    parts_run(count,
              [&](gsize i) { looks[i] = look_over(read, starts[i], starts[i + 1], buffers[i]); });
    PartLook whole = looks[0];
    for (gsize i = 1; i < count && whole.plain; i++) {
        whole.plain = looks[i].plain;
        whole.first_high = MIN(whole.first_high, looks[i].first_high);
        whole.first_esc = MIN(whole.first_esc, looks[i].first_esc);
        whole.lines = lineend_join(whole.lines, looks[i].lines);
    }
    // Escapes before any other byte may be a stateful set's; ASCII alone is the locale's set.
    const gchar *locale_set = get_default_charset();
    if (!whole.plain || whole.first_esc < whole.first_high ||
        (whole.first_high == NONE && !charset_names_utf8(locale_set)) ||
        may_be_hz(read, size, whole.first_high))
        return false;
    doc = DocioText();
    doc.text = std::move(head);
    doc.format.charset = whole.first_high == NONE ? locale_set : "UTF-8";
    doc.format.lineend = LINEEND_LF;
    doc.longest_line = lineend_longest_of(whole.lines);
    return true;
}

bool survey_file(const gchar *path, const DocioFormat &wanted, gsize keep, DocioText &doc,
                 struct stat *st) {
    g_return_val_if_fail(path != nullptr && st != nullptr, false);
    // A set remembered for the file reads text of ASCII alone, which the look takes for UTF-8.
    if (!wanted.charset.empty() ||
        (!wanted.remembered.empty() && !charset_names_utf8(wanted.remembered.c_str())))
        return false;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const SurveyRead read = [fd](gsize offset, gchar *to, gsize len) {
        gsize done = 0;
        // A start given up (the program ends) stops the look as a failed read would.
        return !worker_cancelled() && readall_at(fd, to, offset, len, &done) && done == len;
    };
    const bool ok = fstat(fd, st) == 0 && S_ISREG(st->st_mode) &&
                    gsize(st->st_size) < DOCIO_SIZE_LIMIT &&
                    survey_bytes(read, gsize(st->st_size), keep, PIECE, doc);
    close(fd);
    return ok;
}
