// Reading standard input from the main loop, so that the window never waits for a writer.
#pragma once

#include <glib.h>

// Runs once at the end of the input with all its bytes (zero bytes included; len of them,
// followed by one more zero), or with null after a read error.
using StdinReaderDone = void (*)(const gchar *bytes, gsize len, gpointer data);

// Whether standard input holds a document without being asked for: open and no terminal.
bool stdin_reader_has_input();
// Reads fd to its end in the main loop, then calls done and lets go of fd (descriptor 0 is
// pointed at the null device, any other is closed). One reading at a time.
void stdin_reader_start(int fd, StdinReaderDone done, gpointer data);
// Gives up a reading that has not ended: done is not called, fd is let go at once.
void stdin_reader_stop();
bool stdin_reader_running();
