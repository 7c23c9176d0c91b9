// SPDX-License-Identifier: GPL-2.0-or-later
// The record of the sets chosen by hand on any bytes: reading never fails unsafely, what it
// reads keeps the record's limits, and is written back and read again unchanged.
#include "check.h"
#include "file/charset_memory.h"

#include <set>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<CharsetChoice> choices;
    const bool ok = charset_memory_parse(reinterpret_cast<const gchar *>(data), size, choices);
    check(ok || choices.empty());
    if (!ok)
        return 0;
    check(choices.size() <= CHARSET_MEMORY_LIMIT);
    std::set<std::string> paths;
    for (const CharsetChoice &c : choices)
        check(g_path_is_absolute(c.path.c_str()) && !c.charset.empty() &&
              paths.insert(c.path).second);
    const std::string record = charset_memory_format(choices);
    check(record.size() <= CHARSET_MEMORY_MAX_BYTES);
    std::vector<CharsetChoice> again;
    check(charset_memory_parse(record.data(), record.size(), again) && again == choices);
    // A choice put on top keeps it a record.
    charset_memory_put(again, "/fuzz", "KOI8-R");
    const std::string more = charset_memory_format(again);
    check(charset_memory_parse(more.data(), more.size(), choices) &&
          choices.back().path == "/fuzz");
    return 0;
}
