// SPDX-License-Identifier: GPL-2.0-or-later
// Reading standard input from the main loop, so that the window never waits for a writer.
#include "file/stdin_reader.h"

#include "base/gptr.h"
#include "file/charset.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Reader {
    int fd = -1;
    gsize limit = 0;
    bool known_too_large = false; // a file whose size is already past the limit
    guint watch = 0;
    GIOChannel *channel = nullptr;
    GString *bytes = nullptr;
    StdinReaderDone done = nullptr;
    gpointer data = nullptr;
};
Reader reader;

constexpr gsize CHUNK = 256 * 1024;

// Descriptor 0 stays taken, so that no file opened later becomes standard input.
void let_go(int fd) {
    if (fd != STDIN_FILENO) {
        close(fd);
        return;
    }
    int null_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null_fd >= 0) {
        dup2(null_fd, STDIN_FILENO);
        close(null_fd);
    } else {
        close(STDIN_FILENO);
    }
}

// Ends the reading; returns what was read, or null.
GString *finish(bool keep) {
    if (reader.watch)
        g_source_remove(reader.watch);
    if (reader.channel)
        g_io_channel_unref(reader.channel);
    let_go(reader.fd);
    GString *bytes = reader.bytes;
    reader = Reader();
    if (!keep && bytes) {
        g_string_free(bytes, TRUE);
        bytes = nullptr;
    }
    return bytes;
}

// Reads at most up to the limit, so that an endless writer cannot fill the memory.
bool read_some(StdinReaderEnd &end) {
    if (reader.known_too_large) {
        end = StdinReaderEnd::TOO_LARGE;
        return false;
    }
    gsize had = reader.bytes->len;
    gsize room = MIN(CHUNK, reader.limit - had);
    g_string_set_size(reader.bytes, had + room);
    ssize_t n = read(reader.fd, reader.bytes->str + had, room);
    g_string_set_size(reader.bytes, had + (n > 0 ? gsize(n) : 0));
    if (reader.bytes->len >= reader.limit) {
        end = StdinReaderEnd::TOO_LARGE;
        return false;
    }
    if (n > 0 || (n < 0 && (errno == EINTR || errno == EAGAIN)))
        return true;
    end = n == 0 ? StdinReaderEnd::DONE : StdinReaderEnd::FAILED;
    return false;
}

gboolean cb_input(GIOChannel *, GIOCondition, gpointer) {
    StdinReaderEnd end = StdinReaderEnd::DONE;
    if (read_some(end))
        return TRUE;
    StdinReaderDone done = reader.done;
    gpointer data = reader.data;
    reader.watch = 0; // removed by returning FALSE
    GStringPtr bytes(finish(end == StdinReaderEnd::DONE));
    if (bytes)
        done(end, bytes->str, bytes->len, data);
    else
        done(end, nullptr, 0, data);
    return FALSE;
}

// A file redirected to the input tells its size: one too large need not be read first.
bool file_too_large(int fd, gsize limit) {
    struct stat st;
    off_t at = lseek(fd, 0, SEEK_CUR);
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && at >= 0 && st.st_size > at &&
           gsize(st.st_size - at) >= limit;
}

} // namespace

bool stdin_reader_has_input() {
    struct stat st;
    return fstat(STDIN_FILENO, &st) == 0 && !isatty(STDIN_FILENO);
}

void stdin_reader_start(int fd, gsize limit, StdinReaderDone done, gpointer data) {
    g_return_if_fail(fd >= 0 && limit > 0 && done != nullptr && !stdin_reader_running());
    reader.fd = fd;
    reader.limit = limit;
    reader.known_too_large = file_too_large(fd, limit);
    reader.done = done;
    reader.data = data;
    reader.bytes = g_string_new(nullptr);
    reader.channel = g_io_channel_unix_new(fd);
    reader.watch = g_io_add_watch(reader.channel, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                  cb_input, nullptr);
}

gsize stdin_reader_stop() {
    if (!stdin_reader_running())
        return 0;
    const gsize count = reader.bytes->len;
    finish(false);
    return count;
}

bool stdin_reader_running() {
    return reader.fd >= 0;
}

gsize stdin_reader_count() {
    return stdin_reader_running() ? reader.bytes->len : 0;
}

gchar *stdin_reader_decode(const gchar *bytes, gsize len, const gchar *charset, gsize limit) {
    g_return_val_if_fail(bytes != nullptr && charset != nullptr, nullptr);
    const void *zero = memchr(bytes, '\0', len);
    if (zero)
        len = gsize(static_cast<const gchar *>(zero) - bytes);
    GCharPtr text(charset_to_valid_utf8(bytes, len, charset, nullptr));
    if (!text)
        text.reset(charset_to_valid_utf8(bytes, len, "ISO-8859-1", nullptr));
    if (!text || strlen(text.get()) >= limit)
        return nullptr;
    return text.release();
}
