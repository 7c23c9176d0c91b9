// SPDX-License-Identifier: GPL-2.0-or-later
// Helpers for the search, replace and jump tests: widgets inside a dialog, typing into a
// dialog with real key events, the ranges a tag covers, and a scripted question answerer.
#pragma once

#include "support/dialog_driver.h"

#include <gtk/gtk.h>
#include <string>
#include <vector>

// The index-th widget of the given type in the dialog, depth first; null when absent.
GtkWidget *dialog_find_widget(GtkDialog *dialog, GType type, int index = 0);
// The widget that the dialog's label with this text (mnemonic included) points at.
GtkWidget *dialog_labelled(GtkDialog *dialog, const char *label);
bool dialog_ok_sensitive(GtkDialog *dialog);
// Focuses widget and types text into its top-level window, one key event per character.
void dialog_type(GtkWidget *widget, const std::string &text);

// "start-end" for every stretch of the buffer that carries the tag.
std::vector<std::string> tagged_ranges(GtkTextBuffer *buffer, const char *tag);
// "bound-cursor" of the buffer's selection (equal numbers when nothing is selected).
std::string selection_marks(GtkTextBuffer *buffer);

// Answers, one after the other, every run of a modal message dialog with the next response
// of the script (also when the same dialog is run again), noting the selection it saw.
class QuestionScript {
  public:
    QuestionScript(GtkTextBuffer *buffer, std::vector<gint> responses);
    // Runs beyond the script are answered with Cancel and marked "(unexpected)" in seen_texts.
    QuestionScript(const QuestionScript &) = delete;
    QuestionScript &operator=(const QuestionScript &) = delete;

    std::vector<std::string> seen_selections; // selection_marks at each run
    std::vector<std::string> seen_texts;
    size_t remaining() const { return responses_.size() - next_; }

  private:
    ScriptStep answer_run();
    GtkTextBuffer *buffer_;
    std::vector<gint> responses_;
    size_t next_ = 0;
    DialogTrack track_;
};
