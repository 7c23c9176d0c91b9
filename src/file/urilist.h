// SPDX-License-Identifier: GPL-2.0-or-later
// Reading the URI lists of file drops: which entries name local files, and which do not.
#pragma once

#include <glib.h>
#include <string>
#include <vector>

struct UriList {
    std::vector<std::string> paths;   // local files, in the file-system encoding, in order
    std::vector<std::string> refused; // every other entry as it was given
};

// Reads a text/uri-list of len bytes (a zero byte ends it). Comment lines are skipped; a
// "file:" URI of this host and an absolute path are local files; other schemes, other hosts,
// URIs that do not convert and relative names are refused.
UriList urilist_read(const gchar *bytes, gsize len);
// TRUE when a "file:" URI names no host, "localhost" or this host; FALSE for another host and
// for a URI that does not convert.
gboolean urilist_host_is_local(const gchar *file_uri);
