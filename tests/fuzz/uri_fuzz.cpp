// SPDX-License-Identifier: GPL-2.0-or-later
// Command-line arguments and URIs to paths: every path is absolute, and a path turned into a
// "file:" URI comes back as the same path.
#include "app/gptr.h"
#include "file/filename.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string arg(reinterpret_cast<const char *>(data), size);
    GCharPtr path(parse_file_uri(arg.c_str()));
    if (!path) {
        // Only a "file:" URI may fail to convert.
        if (!g_str_has_prefix(arg.c_str(), "file:"))
            abort();
        return 0;
    }
    if (!g_path_is_absolute(path.get()))
        abort();
    GCharPtr uri(g_filename_to_uri(path.get(), nullptr, nullptr));
    if (uri) {
        GCharPtr back(parse_file_uri(uri.get()));
        if (!back || strcmp(back.get(), path.get()) != 0)
            abort();
    }
    return 0;
}
