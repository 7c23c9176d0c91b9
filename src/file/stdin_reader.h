// SPDX-License-Identifier: GPL-2.0-or-later
// Reading standard input from the main loop, so that the window never waits for a writer.
#pragma once

#include <glib.h>

enum class StdinReaderEnd {
    DONE,      // the input ended
    FAILED,    // reading failed
    TOO_LARGE, // the input came to the limit: reading stopped there
};

// Runs once when the reading ends: after DONE with all the bytes (zero bytes included; len of
// them, followed by one more zero), otherwise with null.
using StdinReaderDone = void (*)(StdinReaderEnd end, const gchar *bytes, gsize len, gpointer data);

// Whether standard input holds a document without being asked for: open and no terminal.
bool stdin_reader_has_input();
// Reads fd to its end in the main loop, then calls done and lets go of fd (descriptor 0 is
// pointed at the null device, any other is closed). An input of limit bytes or more is not
// read further than that (the writer then fails) and ends TOO_LARGE. One reading at a time.
void stdin_reader_start(int fd, gsize limit, StdinReaderDone done, gpointer data);
// Gives up a reading that has not ended: done is not called, fd is let go at once (a writer
// then fails). Returns how many bytes had been read; 0 when no reading was running.
gsize stdin_reader_stop();
bool stdin_reader_running();
// Bytes the reading has read so far; 0 when none is running.
gsize stdin_reader_count();

// The text of piped bytes: what comes before the first zero byte, read in charset, or as
// ISO-8859-1 where it is not valid there, so that no byte is lost. Always valid UTF-8; null
// when the text would come to limit bytes or more.
gchar *stdin_reader_decode(const gchar *bytes, gsize len, const gchar *charset, gsize limit);
