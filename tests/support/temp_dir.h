// SPDX-License-Identifier: GPL-2.0-or-later
// Temporary folders of the tests and benchmarks, made in the environment's temporary folder
// (TMPDIR, else /tmp) and removed with all they hold when their owner is done with them.
#pragma once

#include "base/gptr.h"

#include <cstdio>
#include <deque>
#include <string>
#include <unistd.h>

// Removes a folder and everything below it. The permissions a test took away (a folder made
// unreadable or read-only) are given back first, so that an ordinary user can remove it all.
// false, with the reason, when something is left.
inline bool remove_temp_tree(const std::string &dir, std::string *why) {
    const gchar *chmod_argv[] = {"chmod", "-R", "u+rwX", "--", dir.c_str(), nullptr};
    const gchar *rm_argv[] = {"rm", "-rf", "--", dir.c_str(), nullptr};
    const auto flags = GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL);
    // chmod fails on what another user owns, which rm may still remove: only rm decides.
    g_spawn_sync(nullptr, const_cast<gchar **>(chmod_argv), nullptr,
                 GSpawnFlags(flags | G_SPAWN_STDERR_TO_DEV_NULL), nullptr, nullptr, nullptr,
                 nullptr, nullptr, nullptr);
    gint status = 0;
    GErrorOut error;
    if (g_spawn_sync(nullptr, const_cast<gchar **>(rm_argv), nullptr, flags, nullptr, nullptr,
                     nullptr, nullptr, &status, error.out()) &&
        g_spawn_check_wait_status(status, error.out()))
        return true;
    *why = error->message;
    return false;
}

// Owns a new folder in the temporary folder. Only the process that made it removes it, so that
// a forked child that ends does not take it from the parent.
class TempDir {
  public:
    // pattern ends in XXXXXX, as for g_dir_make_tmp; path() is empty when nothing was made.
    explicit TempDir(const char *pattern) : maker_(getpid()) {
        if (GCharPtr dir{g_dir_make_tmp(pattern, nullptr)})
            path_ = dir.get();
    }
    ~TempDir() {
        std::string why;
        if (!path_.empty() && getpid() == maker_ && !remove_temp_tree(path_, &why))
            std::fprintf(stderr, "cannot remove %s: %s\n", path_.c_str(), why.c_str());
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return path_; }

  private:
    std::string path_;
    pid_t maker_;
};

// A new folder that lasts as long as the process: removed with the others like it when the
// process exits (not when a signal kills it).
inline std::string lasting_temp_dir(const char *pattern) {
    static std::deque<TempDir> made;
    return made.emplace_back(pattern).path();
}
