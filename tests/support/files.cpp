// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/files.h"

#include "app/gptr.h"

#include <gtest/gtest.h>

std::string file_bytes(const std::string &path) {
    gchar *bytes = nullptr;
    gsize len = 0;
    GErrorOut error;
    if (!g_file_get_contents(path.c_str(), &bytes, &len, error.out())) {
        ADD_FAILURE() << "cannot read " << path << ": " << error->message;
        return "<unreadable>";
    }
    std::string s(bytes, len);
    g_free(bytes);
    return s;
}

void write_file(const std::string &path, const std::string &bytes) {
    GErrorOut error;
    if (!g_file_set_contents(path.c_str(), bytes.data(), gssize(bytes.size()), error.out()))
        ADD_FAILURE() << "cannot write " << path << ": " << error->message;
}
