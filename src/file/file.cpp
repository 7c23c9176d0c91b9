// SPDX-License-Identifier: GPL-2.0-or-later
#include "file/file.h"

#include "base/gptr.h"
#include "base/worker.h"
#include "file/charset_memory.h"
#include "file/disk_state.h"
#include "file/docio.h"
#include "file/prefetch.h"

#include <new>
#include <string>
#include <utility>

namespace {

// A first screen's worth: a maximized window of small print shows some 20 kB of lines. A
// single line wrapped over the screen needs less, and is laid out whole each time it grows.
constexpr gsize FIRST_SCREEN_BYTES = 64 << 10;
constexpr gsize FIRST_SCREEN_LINE_BYTES = 16 << 10;

// Reads and decodes the file at path, or takes what the start's worker read of it.
bool read_and_decode(const gchar *path, const DocioFormat &wanted, DocioText &doc, DiskState &state,
                     GError **error) {
    if (prefetch_take(path, wanted, doc)) {
        disk_state_take_read(&state, path);
        return true;
    }
    doc = DocioText();
    std::string bytes;
    DocioDisk disk;
    if (!docio_read_file(path, bytes, disk, error))
        return false;
    // A large file's digest would hold up its first screen.
    if (bytes.size() >= FILE_FIRST_SCREEN_FROM)
        disk_state_take_read(&state, path);
    else
        disk_state_take(&state, path, bytes.data(), bytes.size());
    return docio_decode(std::move(bytes), wanted, path, doc, error);
}

void take_format(DocumentInfo *fi, const DocioText &doc) {
    fi->lineend = doc.format.lineend;
    fi->lineend_kept = doc.format.kept_lineends ? 1 : 0;
    if (g_strcmp0(fi->charset, doc.format.charset.c_str()) != 0)
        fi->charset.assign(doc.format.charset.c_str());
    fi->forced = doc.format.forced ? 1 : 0;
    fi->bom = doc.format.bom;
    fi->lossy = doc.bad_units > 0 ? 1 : 0;
    fi->forms = doc.format.forms;
}

// The format to read fi's file in: with no set given, the one the user chose for it before.
DocioFormat read_format_of(const DocumentInfo *fi, bool detect_again) {
    DocioFormat format = file_format_of(fi);
    if (detect_again && !fi->forced)
        format.charset.clear();
    if (format.charset.empty())
        format.remembered = charset_memory_lookup(fi->path);
    return format;
}

// The file as it is now, after the text looked over turned out to be another's: read again
// from the start, as a file named at the start would be without the look.
bool read_again(DocumentInfo *fi, DocioText &doc, GError **error) {
    doc = DocioText();
    if (file_read_document(fi, false, doc, error))
        return true;
    doc = DocioText();
    disk_state_clear(&fi->disk);
    return false;
}

} // namespace

DocioFormat file_format_of(const DocumentInfo *fi) {
    DocioFormat format;
    if (fi->charset)
        format.charset = fi->charset;
    format.forced = fi->forced != 0;
    format.lineend = fi->lineend;
    format.kept_lineends = fi->lineend_kept != 0;
    format.bom = fi->bom;
    format.forms = fi->forms;
    return format;
}

void file_prefetch(const DocumentInfo *fi) {
    g_return_if_fail(fi != nullptr && fi->path != nullptr);
    // One byte more than the first screen, which is cut there as in the whole text.
    prefetch_start(fi->path, read_format_of(fi, false), FIRST_SCREEN_BYTES + 1);
}

bool file_read_document(DocumentInfo *fi, bool detect_again, DocioText &doc, GError **error) {
    g_return_val_if_fail(fi != nullptr && fi->path != nullptr, false);
    const DocioFormat wanted = read_format_of(fi, detect_again);
    DiskState state;
    if (!read_and_decode(fi->path, wanted, doc, state, error))
        return false;
    take_format(fi, doc);
    fi->disk = state;
    return true;
}

bool file_take_whole(DocumentInfo *fi, DocioText &doc, GError **error) {
    g_return_val_if_fail(fi != nullptr && fi->path != nullptr, false);
    return !doc.rest_to_come || prefetch_take_rest(fi->path, doc) || read_again(fi, doc, error);
}

std::shared_ptr<FileRest> file_rest_for(const DocumentInfo *fi, DocioText &doc) {
    auto rest = std::make_shared<FileRest>();
    rest->path = fi->path;
    // Detected anew, as the start's own read would have.
    rest->wanted = read_format_of(fi, true);
    rest->kept = prefetch_claim_rest(fi->path);
    rest->doc = std::move(doc);
    return rest;
}

void file_read_rest(FileRest &rest) {
    rest.same = rest.kept && prefetch_read_rest(*rest.kept, rest.doc);
    rest.kept.reset();
    if (rest.same || worker_cancelled())
        return;
    DocioText doc;
    DocioDisk disk;
    try {
        if (docio_load(rest.path.c_str(), rest.wanted, doc, disk, rest.error.out()))
            rest.doc = std::move(doc);
        else
            rest.doc = DocioText();
    } catch (const std::bad_alloc &) {
        rest.doc = DocioText();
        g_clear_error(rest.error.out());
        g_set_error_literal(rest.error.out(), G_FILE_ERROR, G_FILE_ERROR_NOMEM, g_strerror(ENOMEM));
    }
}

bool file_take_rest(FileRest &rest, DocumentInfo *fi, DocioText &doc, GError **error) {
    doc = std::move(rest.doc);
    if (rest.same)
        return true;
    if (rest.error) {
        g_propagate_error(error, std::exchange(*rest.error.out(), nullptr));
        disk_state_clear(&fi->disk);
        return false;
    }
    take_format(fi, doc);
    disk_state_take_read(&fi->disk, fi->path);
    return true;
}

gsize file_first_screen_bytes(const std::string &text) {
    if (text.size() <= FIRST_SCREEN_BYTES)
        return text.size();
    const gsize feed = text.rfind('\n', FIRST_SCREEN_BYTES - 1);
    if (feed != std::string::npos)
        return feed + 1;
    // No line feed in reach: the cut cannot fall between CR and LF.
    gsize cut = FIRST_SCREEN_LINE_BYTES;
    while (cut > 1 && (guchar(text[cut]) & 0xC0) == 0x80)
        cut--;
    return cut;
}
