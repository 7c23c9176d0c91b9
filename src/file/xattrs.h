// SPDX-License-Identifier: GPL-2.0-or-later
// The extended attributes a file keeps when the safe save replaces it by a new one: its POSIX
// access list, which also holds the rights of named users and of the group, and the user's
// own attributes ("user.*").
#pragma once

// Gives the file open at fd the access list and user attributes of the file at from, and
// takes off fd's own access list (one inherited from its folder) when from has none. A file
// system without attributes has none to give. false, errno set, when that could not be done.
bool xattrs_carry(const char *from, int fd);
