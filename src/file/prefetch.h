// SPDX-License-Identifier: GPL-2.0-or-later
// The file named at start-up, read and decoded by a worker while the window is being built.
#pragma once

#include "file/docio.h"

#include <glib.h>
#include <memory>

// Starts reading and decoding the file at path as docio_load would with wanted, when it is
// large enough for that to be worth a worker; a small file is left to be read at once. A file
// of the common case is only looked over (survey_file), keeping its first first_bytes.
void prefetch_start(const gchar *path, const DocioFormat &wanted, gsize first_bytes);
// The document prefetched for path and wanted, when the file is still the one that was read
// (same identity, size and times); false when there is none, and the caller reads the file
// itself. What was prefetched is given once. A file looked over gives doc.rest_to_come, its
// text only the first bytes: prefetch_take_rest gives the whole.
bool prefetch_take(const gchar *path, const DocioFormat &wanted, DocioText &doc);
// Reads and decodes the whole of the file that prefetch_take gave the start of as doc, into
// doc; false, doc untouched, when it cannot be read or is no longer the file looked over: its
// state, format, longest line or start differ.
bool prefetch_take_rest(const gchar *path, DocioText &doc);
// The same in two steps, the second of which may run in a worker: what is kept of the file
// whose start prefetch_take gave (null when it is another), then the whole read with it.
struct Prefetch;
std::shared_ptr<Prefetch> prefetch_claim_rest(const gchar *path);
bool prefetch_read_rest(const Prefetch &rest, DocioText &doc);
// Drops what is kept of a file looked over: its document has been given up.
void prefetch_forget();
