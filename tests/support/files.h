// SPDX-License-Identifier: GPL-2.0-or-later
// Reading and writing files in tests.
#pragma once

#include <set>
#include <string>

// The whole file as bytes. A file that cannot be read fails the test, with the reason, and
// reads as "<unreadable>" (so that it never compares equal to an empty one).
std::string file_bytes(const std::string &path);
// Replaces the file's contents; a failure fails the test.
void write_file(const std::string &path, const std::string &bytes);
// The names in a folder, sorted; none for a folder that cannot be read.
std::set<std::string> folder_names(const std::string &dir);
// Removes a folder and everything below it, permissions given back first (remove_temp_tree);
// a failure fails the test.
void remove_tree(const std::string &dir);

// Paths in a folder that are no document to read: a folder, a FIFO, and a file too large for
// the editor (sparse, so that it takes no room on the disk).
struct NonDocuments {
    std::string folder, fifo, huge;
};
// Makes them in dir, named prefix + "folder", "fifo", "huge.txt"; a failure fails the test.
NonDocuments make_non_documents(const std::string &dir, const std::string &prefix = "");
