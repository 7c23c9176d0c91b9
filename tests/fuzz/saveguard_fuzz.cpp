// SPDX-License-Identifier: GPL-2.0-or-later
// Records of kept copies of old bytes on any bytes: reading never fails unsafely, what reads as
// a record names an absolute file and blocks that cover its new bytes, and the check of a file
// against it holds for the old bytes themselves.
#include "check.h"
#include "file/saveguard.h"

#include <cstdlib>
#include <glib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const gchar *bytes = reinterpret_cast<const gchar *>(data);
    SaveguardCopy copy;
    gsize at = 0;
    if (!saveguard_parse_record(bytes, size, &copy, &at))
        return 0;
    check(at <= size && g_path_is_absolute(copy.target.c_str()) && copy.new_checksum.size() == 64);
    check(copy.block == 0
              ? copy.new_blocks.empty()
              : copy.new_blocks.size() == (copy.new_length + copy.block - 1) / copy.block);
    const std::string old(bytes + at, size - at);
    // The old bytes are the old bytes, whatever else the record says; anything else is judged
    // without reading past what is there.
    check(saveguard_bytes_state(old, old, copy) == SAVEGUARD_FILE_OLD);
    const std::string half = old.substr(0, old.size() / 2);
    saveguard_bytes_state(half + old, old, copy);
    saveguard_bytes_state(half, old, copy);
    return 0;
}
