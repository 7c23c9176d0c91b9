// SPDX-License-Identifier: GPL-2.0-or-later
// Command-line arguments to paths: every path is absolute, only an argument with a URI scheme
// names no path, and a path turned into a "file:" URI comes back as the same path.
#include "base/gptr.h"
#include "file/filename.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string arg(reinterpret_cast<const char *>(data), size);
    GCharPtr path(parse_file_uri(arg.c_str()));
    if (!path) {
        GCharPtr scheme(g_uri_parse_scheme(arg.c_str()));
        if (!scheme)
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
