// SPDX-License-Identifier: GPL-2.0-or-later
// A guard for one user action on a buffer: the undo recorder sees the changes made while it
// lives. Nested actions are counted by the toolkit.
#pragma once

#include <gtk/gtk.h>

class UserAction {
  public:
    explicit UserAction(GtkTextBuffer *buffer) : buffer_(buffer) {
        gtk_text_buffer_begin_user_action(buffer_);
    }
    ~UserAction() { gtk_text_buffer_end_user_action(buffer_); }
    UserAction(const UserAction &) = delete;
    UserAction &operator=(const UserAction &) = delete;

  private:
    GtkTextBuffer *buffer_;
};
