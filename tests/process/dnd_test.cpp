// SPDX-License-Identifier: GPL-2.0-or-later
// Files dropped onto the real program from another window: the first opens here, every
// further one in a new process, started after the settings have been written once.
#include "base/version.h"
#include "support/drag.h"
#include "support/process.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <glib.h>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A `vellit` that records how it was started, one line per process: where its standard
// input comes from and each argument in brackets; and beside it whether the settings file
// existed by then.
const char *const fake_vellit = R"sh(#!/bin/sh
settings=missing
[ -f "$XDG_CONFIG_HOME/vellit/vellitrc" ] && settings=written
line="stdin=$(readlink /proc/self/fd/0)"
for arg in "$@"; do line="$line [$arg]"; done
echo "$line" >> "$VELLIT_FAKE_LOG"
echo "$settings" >> "$VELLIT_FAKE_LOG.settings"
)sh";

std::vector<std::string> sorted_lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Counts the times a file in a directory was written, in place or renamed into place.
class WriteWatch {
  public:
    WriteWatch(const std::string &dir) : fd_(inotify_init1(IN_NONBLOCK)) {
        inotify_add_watch(fd_, dir.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO);
    }
    ~WriteWatch() { close(fd_); }
    int count(const std::string &name) {
        alignas(inotify_event) char buf[4096];
        ssize_t n;
        while ((n = read(fd_, buf, sizeof buf)) > 0) {
            for (char *p = buf; p < buf + n;) {
                auto *ev = reinterpret_cast<inotify_event *>(p);
                if (ev->len && name == ev->name)
                    writes_++;
                p += sizeof(inotify_event) + ev->len;
            }
        }
        return writes_;
    }

  private:
    int fd_;
    int writes_ = 0;
};

std::string uri_of(const std::string &path) {
    gchar *uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    std::string result = uri;
    g_free(uri);
    return result;
}

// A folder with the recording `vellit` first on the path of the editor started from it.
struct DropSetup {
    std::string dir = make_temp_dir();
    std::string log = dir + "/started.log";
    VellitProcess::Options options;
    std::unique_ptr<DragSource> source; // lives on until the data has been delivered

    DropSetup() {
        const std::string bin = dir + "/bin";
        mkdir(bin.c_str(), 0700);
        write_file(bin + "/vellit", fake_vellit);
        chmod((bin + "/vellit").c_str(), 0700);
        options.config_home = dir + "/config";
        mkdir(options.config_home.c_str(), 0700);
        mkdir((options.config_home + "/vellit").c_str(), 0700);
        options.env = {{"PATH", bin + ":" + getenv("PATH")}, {"VELLIT_FAKE_LOG", log}};
    }

    // Drags the files as a URI list from another window onto the editor.
    void drop(VellitProcess &editor, const std::vector<std::string> &files) {
        std::string list;
        for (const std::string &f : files)
            list += uri_of(f) + "\r\n";
        write_file(dir + "/uris", list);
        source =
            std::make_unique<DragSource>(dir + "/uris", std::vector<std::string>{"text/uri-list"});
        auto wait = [](const std::function<bool()> &cond, int ms) { return wait_for(cond, ms); };
        ASSERT_FALSE(source->wait_window(wait).empty());
        ASSERT_TRUE(pointer_drag(
            source->middle(), {editor.wait_window(), 300, 250}, wait,
            [&] { return source->count("begin") > 0; },
            [&] { return source->count("accepted") > 0; }))
            << source->log();
    }

    // One line per process started so far.
    std::vector<std::string> started() {
        if (!g_file_test(log.c_str(), G_FILE_TEST_EXISTS))
            return {};
        return sorted_lines(file_bytes(log));
    }
};

TEST(DndProcess, ThreeFilesOpenOneHereAndStartTwoProcesses) {
    DropSetup setup;
    const std::string &dir = setup.dir;
    const std::string files[] = {dir + "/first.txt", dir + "/second file.txt", dir + "/third.txt"};
    for (const std::string &f : files)
        write_file(f, "text\n");
    WriteWatch settings(setup.options.config_home + "/vellit");
    VellitProcess editor(setup.options);
    ASSERT_TRUE(editor.wait_title("(Untitled)"));
    ASSERT_NO_FATAL_FAILURE(setup.drop(editor, {files[0], files[1], files[2]}));

    EXPECT_TRUE(editor.wait_title("first.txt")) << editor.title();
    ASSERT_TRUE(wait_for([&] { return setup.started().size() >= 2; }));
    EXPECT_EQ(setup.started(), (std::vector<std::string>{
                                   "stdin=/dev/null [" + files[1] + "]",
                                   "stdin=/dev/null [" + files[2] + "]",
                               }));
    // Written before the first process started, and not again for the second.
    EXPECT_EQ(sorted_lines(file_bytes(setup.log + ".settings")),
              (std::vector<std::string>{"written", "written"}));
    EXPECT_EQ(settings.count("vellitrc"), 1);
    EXPECT_EQ(file_bytes(setup.options.config_home + "/vellit/vellitrc")
                  .rfind(std::string(PROGRAM_VERSION) + "\n", 0),
              0u);
}

// Eleven files: one question, answered Yes, then one here and ten processes.
TEST(DndProcess, ElevenFilesOpenAfterOneQuestion) {
    DropSetup setup;
    std::vector<std::string> files;
    for (int i = 0; i < 11; i++) {
        files.push_back(setup.dir + "/f" + std::to_string(i) + ".txt");
        write_file(files.back(), "text\n");
    }
    VellitProcess editor(setup.options);
    const std::string window = editor.wait_window();
    ASSERT_TRUE(editor.wait_title("(Untitled)"));
    ASSERT_NO_FATAL_FAILURE(setup.drop(editor, files));
    // The question is one of the other visible windows of the editor's process.
    auto other_windows = [&] {
        std::string out;
        run_command({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(editor.pid())},
                    &out);
        std::vector<std::string> others;
        for (const std::string &w : sorted_lines(out))
            if (w != window)
                others.push_back(w);
        return others;
    };
    ASSERT_TRUE(wait_for([&] { return !other_windows().empty(); }, 20000));
    EXPECT_TRUE(setup.started().empty()) << "a process started before the answer";
    EXPECT_TRUE(wait_for(
        [&] {
            for (const std::string &w : other_windows()) {
                run_command({"xdotool", "windowactivate", "--sync", w});
                run_command({"xdotool", "key", "--clearmodifiers", "alt+y"});
                if (editor.wait_title("f0.txt", 500))
                    return true;
            }
            return false;
        },
        20000))
        << editor.title();
    ASSERT_TRUE(wait_for([&] { return setup.started().size() >= 10; }, 20000))
        << setup.started().size() << " started";
    EXPECT_EQ(setup.started().size(), 10u);
}

} // namespace
