// SPDX-License-Identifier: GPL-2.0-or-later
// Looking at the drafts that vellit processes keep in a state folder, and a display of a
// test's own that the test can take away under a running editor.
#pragma once

#include "file/draft.h"
#include "support/process.h"

#include <gtk/gtk.h>
#include <string>
#include <sys/types.h>
#include <vector>

std::string drafts_folder(const std::string &state_home);
// The draft files (".draft") in the folder, sorted.
std::vector<std::string> draft_files(const std::string &state_home);
// The draft kept by process pid, or empty.
std::string draft_file_of(const std::string &state_home, pid_t pid);
// The text of process pid's draft; false when it has none or it cannot be read.
bool draft_text_of(const std::string &state_home, pid_t pid, std::string *text,
                   DraftMeta *meta = nullptr);
// Waits until process pid's draft holds want.
bool wait_draft_text(const std::string &state_home, pid_t pid, const std::string &want,
                     int timeout_ms = 10000);

// In-process: drafts kept for buffer from now on (attached once per process), and their folder,
// emptied; empty when it cannot be had.
StateFolder drafts_kept_in_empty_folder(GtkTextBuffer *buffer);

// Options for an editor with the given state folder and arguments.
VellitProcess::Options in_state(const std::string &state_home, std::vector<std::string> args = {});

// A shown window of process pid other than its main window (a question), or empty.
std::string question_window(pid_t pid, const std::string &main_window);
// Gives the window the focus and sends it keys (xdotool key names, separated by spaces).
void key_to_window(const std::string &window, const std::string &keys);
// Waits for a question over the editor's window and answers it with keys; then waits for it to
// go, unless wait_gone is false (long work after the answer may keep it drawn).
void answer_question(VellitProcess &p, const std::string &keys, bool wait_gone = true);

// The processor time process pid has used, in seconds.
double process_cpu_seconds(pid_t pid);

// An Xvfb with a window manager of its own; DISPLAY points at it while the object lives.
class PrivateDisplay {
  public:
    PrivateDisplay();
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay &) = delete;
    PrivateDisplay &operator=(const PrivateDisplay &) = delete;
    bool ready() const { return ready_; }
    // Kills the X server at once, as a crash of the server would end it.
    void kill_server();

  private:
    pid_t xvfb_ = -1;
    pid_t wm_ = -1;
    bool ready_ = false;
    std::string old_display_;
    std::string dir_;
};
