// SPDX-License-Identifier: GPL-2.0-or-later
// Dropped URI lists on any bytes: every entry is either a local absolute path or refused (not
// empty, no line break), and there are no more entries than lines.
#include "base/gptr.h"
#include "check.h"
#include "file/urilist.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const gchar *bytes = reinterpret_cast<const gchar *>(data);
    UriList list = urilist_read(bytes, size);
    const size_t text_len = strnlen(bytes, size);
    size_t lines = 1;
    for (size_t i = 0; i < text_len; i++)
        lines += bytes[i] == '\n' || bytes[i] == '\r';
    check(list.paths.size() + list.refused.size() <= lines);
    for (const std::string &p : list.paths)
        check(g_path_is_absolute(p.c_str()) && p.find('\0') == std::string::npos);
    for (const std::string &r : list.refused)
        check(!r.empty() && r.find_first_of("\r\n") == std::string::npos);
    return 0;
}
