// Reading standard input from the main loop, so that the window never waits for a writer.
#include "file/stdin_reader.h"

#include "app/gptr.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Reader {
    int fd = -1;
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

enum class Step { MORE, END, FAILED };

Step read_some() {
    gsize had = reader.bytes->len;
    g_string_set_size(reader.bytes, had + CHUNK);
    ssize_t n = read(reader.fd, reader.bytes->str + had, CHUNK);
    g_string_set_size(reader.bytes, had + (n > 0 ? gsize(n) : 0));
    if (n > 0 || (n < 0 && (errno == EINTR || errno == EAGAIN)))
        return Step::MORE;
    return n == 0 ? Step::END : Step::FAILED;
}

gboolean cb_input(GIOChannel *, GIOCondition, gpointer) {
    Step step = read_some();
    if (step == Step::MORE)
        return TRUE;
    StdinReaderDone done = reader.done;
    gpointer data = reader.data;
    reader.watch = 0; // removed by returning FALSE
    GStringPtr bytes(finish(true));
    if (step == Step::FAILED)
        done(nullptr, 0, data);
    else
        done(bytes->str, bytes->len, data);
    return FALSE;
}

} // namespace

bool stdin_reader_has_input() {
    struct stat st;
    return fstat(STDIN_FILENO, &st) == 0 && !isatty(STDIN_FILENO);
}

void stdin_reader_start(int fd, StdinReaderDone done, gpointer data) {
    g_return_if_fail(fd >= 0 && done != nullptr && !stdin_reader_running());
    reader.fd = fd;
    reader.done = done;
    reader.data = data;
    reader.bytes = g_string_new(nullptr);
    reader.channel = g_io_channel_unix_new(fd);
    reader.watch = g_io_add_watch(reader.channel, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                  cb_input, nullptr);
}

void stdin_reader_stop() {
    if (stdin_reader_running())
        finish(false);
}

bool stdin_reader_running() {
    return reader.fd >= 0;
}
