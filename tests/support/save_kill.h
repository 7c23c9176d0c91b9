// SPDX-License-Identifier: GPL-2.0-or-later
// Saves run by a forked child and killed outright part-way, as a crash or a kill would end the
// editor while it writes a file.
#pragma once

#include <chrono>
#include <set>
#include <string>
#include <sys/types.h>

// Numbered lines of word, size bytes in all, so that a cut shows where it was.
std::string save_kill_text(const char *word, size_t size);
// Rewrites a file's bytes without changing which file it is, so that its links stay.
void save_kill_put_in_place(const std::string &path, const std::string &bytes);

// Starts a child that saves bytes to path with the program's safe write.
pid_t save_kill_start(const std::string &path, const std::string &bytes);
// A save killed after delay.
void save_kill_after(const std::string &path, const std::string &bytes,
                     std::chrono::steady_clock::duration delay);
// A save killed as soon as what it writes in path's folder (a file not named in others, else
// path itself) reaches size; true when it was killed, false when it ended first.
bool save_kill_at_size(const std::string &path, const std::string &bytes, off_t size,
                       const std::set<std::string> &others);
// The names in a folder.
std::set<std::string> save_kill_names(const std::string &dir);
