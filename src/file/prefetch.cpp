// SPDX-License-Identifier: GPL-2.0-or-later
#include "file/prefetch.h"

#include "base/worker.h"
#include "file/charset.h"
#include "file/disk_state.h"
#include "file/survey.h"

#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>

namespace {

// A smaller file is read and decoded in a few milliseconds.
constexpr gsize PREFETCH_FROM = gsize(1) << 20;

} // namespace

// One request and its result. The worker fills ok, doc and disk through a plain pointer, so the
// object must outlive the job; prefetch_take waits for the job before it reads or frees them.
struct Prefetch {
    std::string path;
    DocioFormat wanted;
    gsize first_bytes = 0;
    guint job = 0;
    // The worker's, read once it has been joined.
    bool ok = false;
    DocioText doc;
    DocioDisk disk;
};

namespace {

std::unique_ptr<Prefetch> prefetch;
// The file whose start prefetch_take gave, for prefetch_take_rest.
std::unique_ptr<Prefetch> surveyed;

// Tries the survey first and reads the whole file only when that gives nothing. A file that is
// missing, not regular or under 1 MiB leaves ok false, and prefetch_take then returns false.
void read_in_worker(Prefetch *p) {
    const gchar *path = p->path.c_str();
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode) || gsize(st.st_size) < PREFETCH_FROM)
        return;
    try {
        if (survey_file(path, p->wanted, p->first_bytes, p->doc, &p->disk.st)) {
            p->doc.rest_to_come = p->ok = p->disk.exists = true;
            return;
        }
        std::string bytes;
        // Tested left to right: a cancelled job skips the read, and bytes are decoded only after a
        // read that found the file.
        p->ok = !worker_cancelled() && docio_read_file(path, bytes, p->disk, nullptr) &&
                p->disk.exists && docio_decode(std::move(bytes), p->wanted, path, p->doc, nullptr);
    } catch (const std::bad_alloc &) {
        p->ok = false; // read again, where running short is told
    }
}

bool file_unchanged(const gchar *path, const struct stat &read) {
    struct stat now;
    return stat(path, &now) == 0 && disk_state_same_file(now, read);
}

// Whether the whole text read is what the look over it decided.
bool same_decision(const DocioText &whole, const DocioText &looked) {
    const DocioFormat &a = whole.format, &b = looked.format;
    // Damage is tested in whole alone: a cut at a zero byte or a single bad unit refuses it,
    // whatever the look found.
    return a.charset == b.charset && a.forced == b.forced && a.lineend == b.lineend &&
           a.kept_lineends == b.kept_lineends && a.bom == b.bom && !whole.cut_at_zero &&
           whole.bad_units == 0 && whole.longest_line == looked.longest_line;
}

} // namespace

void prefetch_start(const gchar *path, const DocioFormat &wanted, gsize first_bytes) {
    g_return_if_fail(path != nullptr && !prefetch);
    // Detection reads the locale's row; it is looked up here, not by two threads at once.
    get_encoding_code();
    prefetch = std::make_unique<Prefetch>();
    prefetch->path = path;
    prefetch->wanted = wanted;
    prefetch->first_bytes = first_bytes;
    Prefetch *p = prefetch.get();
    // Moving the unique_ptr later leaves the object where it is, so p stays valid in the worker.
    prefetch->job = worker_run("prefetch", WORKER_FOR_PROGRAM, [p] { read_in_worker(p); });
}

bool prefetch_take(const gchar *path, const DocioFormat &wanted, DocioText &doc) {
    g_return_val_if_fail(path != nullptr, false);
    if (!prefetch)
        return false;
    // Taken out before the checks, so a mismatch uses it up too: after a prefetch of a, asking for
    // b waits for the job and returns false, and asking for a then finds nothing.
    std::unique_ptr<Prefetch> p = std::move(prefetch);
    worker_wait(p->job);
    if (!p->job || !p->ok || p->path != path || p->wanted.charset != wanted.charset ||
        p->wanted.forced != wanted.forced || p->wanted.remembered != wanted.remembered ||
        !file_unchanged(path, p->disk.st))
        return false;
    doc = std::move(p->doc);
    // The text has moved to doc; what stays useful is the path, the wanted format and the file
    // state, which prefetch_read_rest needs to decode alike and to recognise the file.
    if (doc.rest_to_come)
        surveyed = std::move(p);
    return true;
}

std::shared_ptr<Prefetch> prefetch_claim_rest(const gchar *path) {
    g_return_val_if_fail(path != nullptr, nullptr);
    // Empties surveyed even when the path turns out to differ, so a second claim gets null.
    std::unique_ptr<Prefetch> p = std::move(surveyed);
    if (!p || p->path != path)
        return nullptr;
    return std::shared_ptr<Prefetch>(p.release());
}

void prefetch_forget() {
    surveyed.reset();
}

bool prefetch_take_rest(const gchar *path, DocioText &doc) {
    g_return_val_if_fail(path != nullptr && doc.rest_to_come, false);
    std::shared_ptr<Prefetch> rest = prefetch_claim_rest(path);
    return rest && prefetch_read_rest(*rest, doc);
}

bool prefetch_read_rest(const Prefetch &rest, DocioText &doc) {
    g_return_val_if_fail(doc.rest_to_come, false);
    const gchar *path = rest.path.c_str();
    try {
        std::string bytes;
        DocioDisk disk;
        DocioText whole;
        // Works on locals, so a failure leaves doc as it was. Only the start of the text is
        // compared: when doc holds 4096 bytes, the first 4096 of whole must equal them.
        if (!docio_read_file(path, bytes, disk, nullptr) ||
            !disk_state_same_file(disk.st, rest.disk.st) ||
            !docio_decode(std::move(bytes), rest.wanted, path, whole, nullptr) ||
            !same_decision(whole, doc) || whole.text.compare(0, doc.text.size(), doc.text) != 0)
            return false;
        doc = std::move(whole);
        return true;
    } catch (const std::bad_alloc &) {
        return false; // read again, where running short is told
    }
}
