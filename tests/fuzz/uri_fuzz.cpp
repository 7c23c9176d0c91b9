// SPDX-License-Identifier: GPL-2.0-or-later
// Command-line arguments to paths: every path is absolute, only an argument with a URI scheme
// names no path, and a path turned into a "file:" URI comes back as the same path, unless it
// holds what a URI's reading removes as text (a ".." the system resolves, a closing "/").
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
    const std::string p = path.get();
    const bool textual = p.find("/../") == std::string::npos &&
                         !g_str_has_suffix(p.c_str(), "/..") && (p == "/" || p.back() != '/');
    GCharPtr uri(textual ? g_filename_to_uri(path.get(), nullptr, nullptr) : nullptr);
    if (uri) {
        GCharPtr back(parse_file_uri(uri.get()));
        if (!back || strcmp(back.get(), path.get()) != 0)
            abort();
    }
    return 0;
}
