// SPDX-License-Identifier: GPL-2.0-or-later
// Reading a file whole into memory, as g_file_get_contents does, without the copy into a
// string afterwards; large files are read into huge pages where the system offers them, and
// in parts side by side.
#pragma once

#include <glib.h>
#include <string>

// The bytes of the file at path, up to the size it had when opened. Fails as
// g_file_get_contents fails, with its errors (G_FILE_ERROR_NOENT for a missing file).
bool readall_file(const gchar *path, std::string &bytes, GError **error);
