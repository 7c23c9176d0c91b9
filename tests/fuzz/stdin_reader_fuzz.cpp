// SPDX-License-Identifier: GPL-2.0-or-later
// Piped input through a real pipe, written in chunks while the reader runs in the main loop:
// it delivers exactly the bytes written, or refuses them at the limit, and the text start-up
// makes of them is valid UTF-8, the bytes themselves where they are valid in the set.
//
// Input: one byte picking the locale's set, two bytes for the limit (0: the real one, else
// that many times 16 bytes), then chunks of a size byte, a repeat byte and the size's bytes,
// written repeat + 1 times.
#include "base/gptr.h"
#include "file/docio.h"
#include "file/stdin_reader.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <glib-unix.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char *SETS[] = {"UTF-8",  "ISO-8859-1", "ANSI_X3.4-1968", "KOI8-R",
                                "CP1251", "EUC-JP",     "SHIFT_JIS",      "GB18030",
                                "BIG5",   "EUC-KR",     "ISO-8859-15"};

struct Writer {
    int fd = -1;
    std::vector<std::string> chunks;
    size_t chunk = 0, offset = 0;
    guint watch = 0;
};

struct Reading {
    GMainLoop *loop = nullptr;
    bool done = false;
    StdinReaderEnd end = StdinReaderEnd::FAILED;
    std::string bytes;
};

void close_writer(Writer &w) {
    if (w.watch)
        g_source_remove(w.watch);
    w.watch = 0;
    if (w.fd >= 0)
        close(w.fd);
    w.fd = -1;
}

// One chunk, or what the pipe takes of it, per turn of the loop.
gboolean cb_writable(gint, GIOCondition, gpointer data) {
    auto &w = *static_cast<Writer *>(data);
    while (w.chunk < w.chunks.size() && w.offset == w.chunks[w.chunk].size()) {
        w.chunk++;
        w.offset = 0;
    }
    if (w.chunk < w.chunks.size()) {
        const std::string &c = w.chunks[w.chunk];
        ssize_t n = write(w.fd, c.data() + w.offset, c.size() - w.offset);
        if (n > 0)
            w.offset += size_t(n);
        if (n > 0 || errno == EAGAIN || errno == EINTR)
            return TRUE;
    }
    // All written, or the reader has gone (it stopped at the limit).
    w.watch = 0;
    close_writer(w);
    return FALSE;
}

void cb_done(StdinReaderEnd end, const gchar *bytes, gsize len, gpointer data) {
    auto &r = *static_cast<Reading *>(data);
    if (r.done || (bytes == nullptr) == (end == StdinReaderEnd::DONE) ||
        (bytes && bytes[len] != '\0'))
        abort();
    r.done = true;
    r.end = end;
    if (bytes)
        r.bytes.assign(bytes, len);
    g_main_loop_quit(r.loop);
}

std::vector<std::string> chunks_of(const uint8_t *data, size_t size) {
    std::vector<std::string> chunks;
    for (size_t i = 0; i + 2 <= size;) {
        size_t len = MIN(size_t(data[i]), size - i - 2);
        std::string piece(reinterpret_cast<const char *>(data + i + 2), len);
        std::string chunk;
        for (int r = 0; r <= data[i + 1]; r++)
            chunk += piece;
        chunks.push_back(chunk);
        i += 2 + len;
    }
    return chunks;
}

void check_text(const std::string &bytes, const char *set, gsize limit) {
    GCharPtr text(stdin_reader_decode(bytes.data(), bytes.size(), set, limit));
    if (!text) {
        if (limit == DOCIO_SIZE_LIMIT)
            abort(); // nothing this small is too large
        return;
    }
    gsize len = strlen(text.get());
    if (len >= limit || !g_utf8_validate(text.get(), gssize(len), nullptr))
        abort();
    std::string shown = bytes.substr(0, bytes.find('\0'));
    bool utf8 = strcmp(set, "UTF-8") == 0;
    if (utf8 && g_utf8_validate(shown.data(), gssize(shown.size()), nullptr) && shown != text.get())
        abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    signal(SIGPIPE, SIG_IGN);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3)
        return 0;
    const char *set = SETS[data[0] % (sizeof SETS / sizeof *SETS)];
    gsize limit = gsize(data[1]) << 8 | data[2];
    limit = limit == 0 ? DOCIO_SIZE_LIMIT : limit * 16;

    Writer w;
    w.chunks = chunks_of(data + 3, size - 3);
    std::string written;
    for (const std::string &c : w.chunks)
        written += c;
    int fds[2];
    if (pipe(fds) != 0)
        abort();
    w.fd = fds[1];
    fcntl(w.fd, F_SETFL, O_NONBLOCK);
    w.watch = g_unix_fd_add(w.fd, G_IO_OUT, cb_writable, &w);

    Reading r;
    r.loop = g_main_loop_new(nullptr, FALSE);
    stdin_reader_start(fds[0], limit, cb_done, &r);
    g_main_loop_run(r.loop);
    g_main_loop_unref(r.loop);
    close_writer(w);
    if (stdin_reader_running())
        abort();

    if (written.size() >= limit) {
        if (r.end != StdinReaderEnd::TOO_LARGE)
            abort();
        return 0;
    }
    if (r.end != StdinReaderEnd::DONE || r.bytes != written)
        abort();
    check_text(r.bytes, set, limit);
    return 0;
}
