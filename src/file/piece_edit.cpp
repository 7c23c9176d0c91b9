// SPDX-License-Identifier: GPL-2.0-or-later
#include "file/piece_edit.h"

#include <algorithm>

namespace {

// The byte chars characters after byte from, or the end.
gsize skip_chars(const std::string &bytes, gsize from, glong chars) {
    while (chars-- > 0 && from < bytes.size())
        from += gsize(g_utf8_skip[guchar(bytes[from])]);
    return std::min(from, bytes.size());
}

} // namespace

void piece_edit_apply(std::string &bytes, const PieceEdit &edit) {
    const gsize first = skip_chars(bytes, 0, edit.at);
    const gsize last = skip_chars(bytes, first, edit.removed);
    bytes.replace(first, last - first, edit.inserted);
}
