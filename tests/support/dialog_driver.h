// SPDX-License-Identifier: GPL-2.0-or-later
// Answers the program's modal dialogs in the widget tests. A modal dialog runs a main loop of
// its own, so one timer of the main loop polls every track of steps; a track runs a step once
// its condition holds. Tracks go on independently: while one step's act runs a dialog, the
// other tracks answer what that dialog opens in turn.
#pragma once

#include <deque>
#include <functional>
#include <gtk/gtk.h>
#include <string>
#include <vector>

struct ScriptStep {
    std::function<bool()> ready; // null: at once
    std::function<void()> act;
};

// What a dialog looked like when a step answered it.
struct SeenDialog {
    bool seen = false;
    std::string title;
    std::string text;   // a message dialog's primary text
    std::string detail; // and its secondary text
    // The labels of its buttons, left to right, with their mnemonics ("_Cancel").
    std::vector<std::string> buttons;
};

class DialogTrack {
  public:
    DialogTrack();
    // Ends the steps still waiting.
    ~DialogTrack();
    DialogTrack(const DialogTrack &) = delete;
    DialogTrack &operator=(const DialogTrack &) = delete;

    void add(ScriptStep step);
    void add(std::vector<ScriptStep> steps);
    // Once timeout_ms have passed from now, the steps still waiting fail the test and every
    // dialog still shown is cancelled. Without a limit the steps wait until cleared.
    void set_time_limit(int timeout_ms);
    void clear();
    size_t pending() const { return steps_.size(); }

  private:
    friend struct DialogDriver;
    std::deque<ScriptStep> steps_;
    gint64 deadline_ = 0; // 0: none
    bool acting_ = false; // a step's act is running (perhaps a dialog of its own)
    guint idle_ = 0;
};

// The first dialog shown that accept takes (every dialog shown when accept is null).
GtkWidget *find_shown_dialog(const std::function<bool(GtkWidget *)> &accept = nullptr);
// Whether the dialog is being run: gtk_dialog_run makes it modal only meanwhile.
bool dialog_running(GtkWidget *dialog);
void describe_dialog(GtkWidget *dialog, SeenDialog *seen);
// The labels of the buttons in box (a dialog's or an info bar's action area) in the order
// they are shown, with their mnemonics ("_Cancel"); buttons are packed from the end.
std::vector<std::string> button_labels(GtkWidget *box);
// Answers every dialog shown with Cancel; returns how many there were.
int cancel_shown_dialogs();
