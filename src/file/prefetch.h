// SPDX-License-Identifier: GPL-2.0-or-later
// The file named at start-up, read and decoded by a worker while the window is being built.
#pragma once

#include "file/docio.h"

#include <glib.h>

// Starts reading and decoding the file at path as docio_load would with wanted, when it is
// large enough for that to be worth a worker; a small file is left to be read at once.
void prefetch_start(const gchar *path, const DocioFormat &wanted);
// The document prefetched for path and wanted, when the file is still the one that was read
// (same identity, size and times); false when there is none, and the caller reads the file
// itself. What was prefetched is given once.
bool prefetch_take(const gchar *path, const DocioFormat &wanted, DocioText &doc);
