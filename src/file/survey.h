// SPDX-License-Identifier: GPL-2.0-or-later
// A large file looked over before its bytes are kept: what opening it decides about the whole
// text (the set, the line endings, the longest line) for the common case, UTF-8 with LF line
// endings, found by reading it piece by piece into a small buffer. The memory for the whole
// text, slow to come by on a busy machine, is then needed only once its first screen is shown.
#pragma once

#include "file/docio.h"

#include <functional>
#include <glib.h>
#include <sys/stat.h>

// Reads len bytes at offset into to; false on an error or when fewer come.
using SurveyRead = std::function<bool(gsize offset, gchar *to, gsize len)>;

// What docio_decode would give for size bytes read through read, wanting no set: the format
// and the longest line in doc, with the text's first keep bytes as its text. False when the
// bytes ask for more than the common case: a byte order mark, a zero byte, a CR, bytes that are
// not UTF-8, an escape before the first byte that is not ASCII, ASCII alone where the locale's
// set is not UTF-8, a start that detection may take for HZ, or a read that fails. A text of many
// pieces is looked over part by part side by side; piece is the bytes each part reads at a time.
bool survey_bytes(const SurveyRead &read, gsize size, gsize keep, gsize piece, DocioText &doc);
// survey_bytes for the regular file at path, as docio_load with wanted would read it; *st
// receives the file's state, taken before it is read. False too when a set is wanted, or one
// other than UTF-8 is remembered for the file.
bool survey_file(const gchar *path, const DocioFormat &wanted, gsize keep, DocioText &doc,
                 struct stat *st);
