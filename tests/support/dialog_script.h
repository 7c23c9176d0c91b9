// SPDX-License-Identifier: GPL-2.0-or-later
// Drives a dialog that stays open across several steps (a file chooser that is run again,
// a menu choice that opens a dialog of its own): one track of the dialog driver, beside the
// one of EditorTest::answer_next_dialog, which answers the dialogs a step opens in turn.
#pragma once

#include "support/dialog_driver.h"

#include <gtk/gtk.h>
#include <string>
#include <vector>

// Starts the steps; after timeout_ms every dialog still shown is cancelled and the test fails.
void run_dialog_script(std::vector<ScriptStep> steps, int timeout_ms = 15000);
bool dialog_script_done();

// Every combo box below widget, in the order of the widget tree.
std::vector<GtkComboBox *> find_combo_boxes(GtkWidget *widget);
// The text of a combo box's item at index (column 0 of its model).
std::string combo_item_text(GtkComboBox *combo, gint index);

// Steps for a file chooser: choose path (for saving: its folder and its name), wait until
// the chooser reports it, then answer.
std::vector<ScriptStep> choose_file_steps(GtkFileChooser *chooser, const std::string &path,
                                          gint response = GTK_RESPONSE_OK);

// Ends the steps still waiting.
void stop_dialog_script();
// A step that cancels the first dialog shown modally and counts it in *count: a guard for
// commands that must not ask anything (without it a wrong question would wait forever).
ScriptStep refuse_any_dialog(int *count);
