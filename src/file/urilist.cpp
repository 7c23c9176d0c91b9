// SPDX-License-Identifier: GPL-2.0-or-later
#include "file/urilist.h"

#include "base/gptr.h"

namespace {

bool urilist_local_host(const gchar *host) {
    return !host || !*host || g_ascii_strcasecmp(host, "localhost") == 0 ||
           g_ascii_strcasecmp(host, g_get_host_name()) == 0;
}

// The local path of a "file:" URI, or empty when it names another host or does not convert.
std::string urilist_file_path(const gchar *uri) {
    gchar *host = nullptr;
    GCharPtr path(g_filename_from_uri(uri, &host, nullptr));
    GCharPtr host_owner(host);
    if (!path || !urilist_local_host(host))
        return std::string();
    return path.get();
}

bool urilist_has_scheme(const gchar *entry) {
    GCharPtr scheme(g_uri_parse_scheme(entry));
    return scheme != nullptr;
}

} // namespace

UriList urilist_read(const gchar *bytes, gsize len) {
    UriList list;
    if (!bytes || len == 0)
        return list;
    // The parser wants a string; it drops comment lines and the white space around entries.
    std::string text(bytes, len);
    GStrvPtr entries(g_uri_list_extract_uris(text.c_str()));
    for (gchar **e = entries.get(); e && *e; e++) {
        std::string path;
        if (g_ascii_strncasecmp(*e, "file:", 5) == 0)
            path = urilist_file_path(*e);
        else if (!urilist_has_scheme(*e) && g_path_is_absolute(*e))
            path = *e;
        if (path.empty())
            list.refused.push_back(*e);
        else
            list.paths.push_back(std::move(path));
    }
    return list;
}

gboolean urilist_host_is_local(const gchar *file_uri) {
    g_return_val_if_fail(file_uri != nullptr, FALSE);
    return !urilist_file_path(file_uri).empty();
}
