// SPDX-License-Identifier: GPL-2.0-or-later
// The commands of the File and Edit menus and their keyboard-only companions.
#pragma once

#include <gtk/gtk.h>

// 0 when the document may be discarded, -1 when the caller must stop.
gint check_text_modification();
// 0 when the document may be read again from its file (it is not modified, or the user
// answered Reload: Undo takes the reread back), -1 when the caller must stop.
gint check_reload_modification();

void on_file_new();
void on_file_open();
// Reads the document again from its file, asking first when it is modified; Undo takes the
// reread back.
void on_file_reload();
// File -> Reload As: reads the document again in charset, forced as given, as Reload does;
// the set is then remembered for the file.
void on_file_reload_as(const gchar *charset, gint forced);
gint on_file_save();
gint on_file_save_as();
void on_file_print_preview();
void on_file_print();
void on_file_close();
// Also the main window's "delete-event" handler: TRUE when the quit was cancelled (by the
// question about piped text not yet inserted, or by the save-changes question).
gboolean on_file_quit(GtkWidget *widget = nullptr, GdkEvent *event = nullptr,
                      gpointer data = nullptr);
void on_edit_undo();
void on_edit_redo();
void on_edit_cut();
void on_edit_copy();
void on_edit_paste();
void on_edit_delete();
void on_edit_select_all();
void on_option_always_on_top();
void on_help_about();
