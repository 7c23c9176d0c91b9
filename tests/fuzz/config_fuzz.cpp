// SPDX-License-Identifier: GPL-2.0-or-later
// The settings-file reader on any bytes: every value it takes passes the reader's own checks,
// and whatever it cannot read keeps its default.
#include "app/config.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    ConfigValues values = {600, 400, "Monospace 12", 0, 0, 0};
    config_read_bytes(reinterpret_cast<const gchar *>(data), size, &values);
    const std::string &font = values.fontname;
    if (values.width <= 0 || values.height <= 0 || font.empty() ||
        !g_utf8_validate(font.data(), gssize(font.size()), nullptr) ||
        font.find('\n') != std::string::npos || g_ascii_isspace(font.back()))
        abort();
    return 0;
}
