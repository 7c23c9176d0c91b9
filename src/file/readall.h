// SPDX-License-Identifier: GPL-2.0-or-later
// Reading a file whole into memory, as g_file_get_contents does, without the copy into a
// string afterwards; large files are read into huge pages where the system offers them, and
// in parts side by side.
#pragma once

#include <glib.h>
#include <string>
#include <sys/stat.h>

// The bytes of the file at path, up to the size it had when opened, and in state the state of
// the file read, taken before its bytes, so that a file changed or replaced after that is never
// taken for the one read (all zero when it cannot be had). Fails as g_file_get_contents fails,
// with its errors (G_FILE_ERROR_NOENT for a missing file).
bool readall_file(const gchar *path, std::string &bytes, struct stat *state, GError **error);
// Reads the bytes [offset, offset + len) of fd into to, done receiving how many came (fewer when
// the file ends before them); false on an error.
bool readall_at(int fd, gchar *to, gsize offset, gsize len, gsize *done);
