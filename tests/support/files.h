// Reading files back in tests.
#pragma once

#include <string>

// The whole file as bytes, or "<unreadable>" when it cannot be read (so that a missing file
// never compares equal to an empty one).
std::string file_bytes(const std::string &path);
