// SPDX-License-Identifier: GPL-2.0-or-later
// In-process tests of the real main window: real key events through the toolkit's event
// path, modal dialogs answered by the dialog driver, conditions awaited with a time-out.
#pragma once

#include "base/state.h"
#include "support/dialog_driver.h"

#include <functional>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <memory>
#include <string>
#include <vector>

class EditorTest : public ::testing::Test {
  protected:
    // The window is built once per process, like the program's; SetUp empties the document.
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    GtkWidget *window() const { return pub->mw->window; }
    GtkWidget *view() const { return pub->mw->view; }
    GtkTextBuffer *buffer() const { return pub->mw->buffer; }

    // A key press and release delivered to the main window as the X server would.
    static void send_key(guint keyval, guint modifiers = 0);
    // The same for another top-level window, such as a dialog.
    static void send_key_to(GtkWidget *toplevel, guint keyval, guint modifiers = 0);
    // A key press and release put in the toolkit's queue of events, as the X server's come:
    // handled when the main loop next runs, through whatever handles events then.
    static void queue_key(guint keyval, guint modifiers = 0);
    // One key press per character; '\n' is Return, '\t' is Tab.
    static void type_text(const std::string &text);
    // Runs pending events and idle handlers.
    static void flush();
    // Runs the main loop until cond holds; false after the time-out.
    static bool run_until(const std::function<bool()> &cond, int timeout_ms = 5000);

    // Answers the next modal dialog that appears (optionally after acting on it) with
    // response, or leaves the answer to act with GTK_RESPONSE_NONE; the returned record is
    // filled in when the dialog is found.
    static std::shared_ptr<SeenDialog>
    answer_next_dialog(gint response, std::function<void(GtkDialog *)> act = nullptr);
    // Dialog answers still waiting for their dialog.
    static size_t pending_answers();

    // The labels of the buttons of the notice shown under key, as shown ("_Close").
    static std::vector<std::string> notice_buttons(const char *key);
    static std::string title();
    static bool item_sensitive(const char *path);
    static std::string text();
    // Replaces the document's text as a load would: not recorded, not modified.
    static void set_text(const std::string &text);
    static gint cursor_offset();
    static void place_cursor(gint offset);
    static void select_range(gint start, gint end);
    // The test program's own folder for temporary files and folders, removed when it ends.
    static std::string temp_dir();
    // Opens path as File -> Open does once the chooser has returned it: read, made the current
    // document, the undo history cleared, the title set. false when it cannot be read.
    // The load of a large file runs to its end first.
    static bool open_document(const std::string &path);
    // The same, returning as soon as the file is read: a large file's text is still going in.
    static bool start_open(const std::string &path);
    // Runs the main loop until the document's text is all in.
    static bool finish_load();
    // Opens fi's file as open_document does and gives fi the record it became: 0, or -1 when it
    // cannot be read.
    static gint open_into(DocumentInfo *fi);
};
