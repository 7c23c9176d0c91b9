// SPDX-License-Identifier: GPL-2.0-or-later
// Helpers for tests of editing through the real window: loading a document as Open does,
// switching Auto Indent, pasting with Ctrl+V, and walking the whole undo history.
#pragma once

#include <string>

// Replaces the text as a load does and forgets the undo history.
void load_document(const std::string &text);
// Switches "/Options/Auto Indent" as the menu does.
void set_auto_indent(bool on);
// Puts text on the clipboard and pastes it with a real Ctrl+V; waits for the paste to land.
bool paste_with_keys(const std::string &text);
// Undo or Redo until its item turns insensitive; returns the number of steps taken.
int undo_to_start();
int redo_to_end();
bool buffer_modified();
