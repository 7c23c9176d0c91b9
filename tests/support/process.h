// SPDX-License-Identifier: GPL-2.0-or-later
// Runs the built vellit binary under the test's X server: waits for its window, types keys,
// reads the title, captures standard output and the exit status.
#pragma once

#include "support/files.h"
#include "support/temp_dir.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// Runs a command to its end; returns its exit status (-1 when it could not run).
int run_command(const std::vector<std::string> &argv, std::string *out = nullptr);

class VellitProcess {
  public:
    struct Options {
        std::vector<std::string> args;
        std::map<std::string, std::string> env; // added to (or replacing) the test's environment
        // Standard input: the null device by default; a file to redirect, or text to pipe.
        std::string stdin_file = "/dev/null";
        const std::string *stdin_text = nullptr;
        bool keep_stdin_open = false; // a pipe that stays open with nothing written
        std::string config_home;      // XDG_CONFIG_HOME; a fresh folder when empty
        std::string state_home;       // XDG_STATE_HOME (drafts); a fresh folder when empty
        std::string cwd;              // the working folder; the test's own when empty
    };

    explicit VellitProcess(const Options &options);
    ~VellitProcess(); // ends the process if it still runs

    VellitProcess(const VellitProcess &) = delete;
    VellitProcess &operator=(const VellitProcess &) = delete;

    pid_t pid() const { return pid_; }
    const std::string &config_home() const { return config_home_; }
    const std::string &state_home() const { return state_home_; }
    // The X window id of the main window, waited for; empty after the time-out.
    std::string wait_window(int timeout_ms = 15000);
    std::string title();
    // Waits until the title reads want; false after the time-out.
    bool wait_title(const std::string &want, int timeout_ms = 10000);
    // xdotool key names ("ctrl+q") or text, sent to the focused main window.
    void key(const std::string &keys);
    void type(const std::string &text);
    // Waits for the exit; the status, or -1 after the time-out.
    int wait_exit(int timeout_ms = 15000);
    // Standard output so far (all of it once the process has ended).
    std::string output();
    // Writes to, or closes, the pipe of keep_stdin_open.
    void write_stdin(const std::string &text);
    void close_stdin();

  private:
    void read_output();
    void report_missing_window();

    pid_t pid_ = -1;
    int out_fd_ = -1;
    int in_fd_ = -1;
    int status_ = -1;
    bool exited_ = false;
    std::string window_;
    std::string output_;
    std::string config_home_;
    std::string state_home_;
    // The folders made for it when Options named none, removed once it has ended.
    std::optional<TempDir> made_config_, made_state_;
};

// The path of the built binary, from VELLIT_BINARY.
std::string vellit_binary();
// A new empty folder in the temporary folder, removed when the test program ends.
std::string make_temp_dir();
// Waits on a condition by polling, with a time-out.
bool wait_for(const std::function<bool()> &cond, int timeout_ms = 10000);
