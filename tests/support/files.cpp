// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/files.h"

#include "base/gptr.h"
#include "support/temp_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

// Built from the length, so NUL bytes are kept. The failure is not fatal: the test goes on with
// the marker text.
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
    // GLib writes a temporary file and renames it over path, so another hard link to the old file
    // keeps the old bytes.
    if (!g_file_set_contents(path.c_str(), bytes.data(), gssize(bytes.size()), error.out()))
        ADD_FAILURE() << "cannot write " << path << ": " << error->message;
}

std::set<std::string> folder_names(const std::string &dir) {
    std::set<std::string> names;
    GDir *d = g_dir_open(dir.c_str(), 0, nullptr);
    // A folder that did not open ends the loop at once. GLib leaves out "." and "..".
    while (const gchar *n = d ? g_dir_read_name(d) : nullptr)
        names.insert(n);
    if (d)
        g_dir_close(d);
    return names;
}

void remove_tree(const std::string &dir) {
    std::string why;
    if (!remove_temp_tree(dir, &why))
        ADD_FAILURE() << "cannot remove " << dir << ": " << why;
}

// The checks are not fatal, so the paths come back even if making one failed. mkdir and mkfifo
// refuse an existing name, so a second call in the same dir needs another prefix.
NonDocuments make_non_documents(const std::string &dir, const std::string &prefix) {
    NonDocuments made{dir + "/" + prefix + "folder", dir + "/" + prefix + "fifo",
                      dir + "/" + prefix + "huge.txt"};
    EXPECT_EQ(mkdir(made.folder.c_str(), 0755), 0) << made.folder;
    EXPECT_EQ(mkfifo(made.fifo.c_str(), 0644), 0) << made.fifo;
    int fd = open(made.huge.c_str(), O_WRONLY | O_CREAT, 0644);
    EXPECT_GE(fd, 0) << made.huge;
    if (fd >= 0) {
        // Sets a length of 3 GiB (3221225472 bytes) without writing data; the off_t cast comes
        // before the shift, which would overflow an int.
        EXPECT_EQ(ftruncate(fd, off_t(3) << 30), 0) << made.huge;
        close(fd);
    }
    return made;
}
