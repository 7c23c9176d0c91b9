// SPDX-License-Identifier: GPL-2.0-or-later
#include "file/xattrs.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/types.h>
#include <sys/xattr.h>
#include <vector>

namespace {

constexpr char ACCESS_LIST[] = "system.posix_acl_access";
constexpr char USER_PREFIX[] = "user.";

bool carried(const std::string &name) {
    return name == ACCESS_LIST || name.compare(0, strlen(USER_PREFIX), USER_PREFIX) == 0;
}

// Reads what fill gives into buffer, which may grow between asking for the size and reading;
// false, errno set, when it fails.
template <typename Fill> bool read_sized(std::string &buffer, Fill fill) {
    for (;;) {
        ssize_t size = fill(nullptr, 0);
        if (size < 0)
            return false;
        buffer.assign(size_t(size), '\0');
        ssize_t got = size > 0 ? fill(&buffer[0], buffer.size()) : 0;
        if (got >= 0) {
            buffer.resize(size_t(got));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
}

// The names of the attributes of the file at path; none on a file system without them.
bool list_names(const char *path, std::vector<std::string> &names) {
    std::string list;
    if (!read_sized(list, [&](char *to, size_t size) { return listxattr(path, to, size); }))
        return errno == ENOTSUP;
    for (size_t at = 0; at < list.size(); at += strlen(list.c_str() + at) + 1)
        names.emplace_back(list.c_str() + at);
    return true;
}

} // namespace

bool xattrs_carry(const char *from, int fd) {
    std::vector<std::string> names;
    if (!list_names(from, names))
        return false;
    bool has_list = false;
    for (const std::string &name : names) {
        if (!carried(name))
            continue;
        std::string value;
        if (!read_sized(value, [&](char *to, size_t size) {
                return getxattr(from, name.c_str(), to, size);
            })) {
            if (errno == ENODATA) // taken off meanwhile
                continue;
            return false;
        }
        if (fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0)
            return false;
        has_list = has_list || name == ACCESS_LIST;
    }
    if (!has_list && fremovexattr(fd, ACCESS_LIST) != 0 && errno != ENODATA && errno != ENOTSUP)
        return false;
    return true;
}
