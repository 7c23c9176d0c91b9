#include "support/files.h"

#include <glib.h>

std::string file_bytes(const std::string &path) {
    gchar *bytes = nullptr;
    gsize len = 0;
    if (!g_file_get_contents(path.c_str(), &bytes, &len, nullptr))
        return "<unreadable>";
    std::string s(bytes, len);
    g_free(bytes);
    return s;
}
