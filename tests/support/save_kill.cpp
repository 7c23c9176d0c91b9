// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/save_kill.h"

#include "base/gptr.h"
#include "file/safewrite.h"
#include "support/files.h"

#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The size of what is being written: the temporary file when there is one, else the file.
off_t written_size(const std::string &path, const std::set<std::string> &others) {
    GCharPtr dir(g_path_get_dirname(path.c_str()));
    // When several names are not in others, the last in sorted order is measured.
    std::string file = path;
    for (const std::string &n : save_kill_names(dir.get()))
        if (!others.count(n))
            file = std::string(dir.get()) + "/" + n;
    struct stat st;
    // A name can vanish between the listing and this call; it then counts as 0 bytes.
    return stat(file.c_str(), &st) == 0 ? st.st_size : 0;
}

} // namespace

std::string save_kill_text(const char *word, size_t size) {
    std::string text;
    for (int line = 0; text.size() < size; line++)
        text += std::string(word) + " " + std::to_string(line) + "\n";
    // Cuts the last line to fit: word "ab" with size 7 gives "ab 0", a line break and "ab".
    text.resize(size);
    return text;
}

void save_kill_put_in_place(const std::string &path, const std::string &bytes) {
    // Opening with r+b neither truncates the file nor replaces it; wb is the fallback, which
    // creates a missing one.
    FILE *f = fopen(path.c_str(), "r+b");
    if (!f)
        f = fopen(path.c_str(), "wb");
    ASSERT_TRUE(f) << path;
    EXPECT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    // Drops the tail of a longer old content. Bytes still buffered in f fit within this length and
    // are written by fclose at the latest.
    EXPECT_EQ(ftruncate(fileno(f), off_t(bytes.size())), 0);
    ASSERT_EQ(fclose(f), 0);
}

pid_t save_kill_start(const std::string &path, const std::string &bytes) {
    // The child leaves through _exit, so it runs none of the exit handlers it shares with the test
    // program. The caller has to reap it.
    pid_t pid = fork();
    if (pid == 0)
        _exit(safewrite_file(path.c_str(), bytes.data(), bytes.size()) == SAFEWRITE_OK ? 0 : 1);
    EXPECT_GE(pid, 0);
    return pid;
}

void save_kill_after(const std::string &path, const std::string &bytes,
                     std::chrono::steady_clock::duration delay) {
    pid_t pid = save_kill_start(path, bytes);
    std::this_thread::sleep_for(delay);
    // The save may already have ended; the child stays a zombie until waitpid, so the pid is still
    // its own.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

bool save_kill_at_size(const std::string &path, const std::string &bytes, off_t size,
                       const std::set<std::string> &others) {
    pid_t pid = save_kill_start(path, bytes);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls without sleeping, to kill as close to size as it can, for at most 20 seconds.
    while (waitpid(pid, nullptr, WNOHANG) == 0 && std::chrono::steady_clock::now() < give_up) {
        if (written_size(path, others) >= size) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return true;
        }
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return false;
}

std::set<std::string> save_kill_names(const std::string &dir) {
    return folder_names(dir);
}
