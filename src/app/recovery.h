// SPDX-License-Identifier: GPL-2.0-or-later
// The questions about work that an ended process left behind in the state folder.
#pragma once

#include "file/statedir.h"

#include <glib.h>
#include <gtk/gtk.h>
#include <string>
#include <vector>

// A time of the state folder (seconds since the epoch) as local date and time for the user.
std::string recovery_time_text(gint64 unix_seconds);
// The Yes/No/Cancel question about something left behind: question is a translated sentence
// with two "%s", the display name and the time, detail the text beneath it that says what the
// answers do, and safe the answer that Enter gives. GTK_RESPONSE_YES (take it back),
// GTK_RESPONSE_NO (let it go), or GTK_RESPONSE_CANCEL (keep it for later; also when the
// question is closed).
gint recovery_ask_about(GtkWidget *parent, const gchar *question, const gchar *detail, gint safe,
                        const gchar *name, gint64 unix_seconds);
// "Recover the unsaved text of '%s' from %s?" for a document's draft; file_changed: another
// program has written the file since the text was read from it, which the question tells.
gint recovery_ask(GtkWidget *parent, const gchar *name, gint64 unix_seconds,
                  bool file_changed = false);
// A draft as the question about many lists it.
struct RecoveryItem {
    bool has_path = false;
    std::string path;          // file-system encoding
    gint64 time = 0;           // seconds since the epoch
    bool file_changed = false; // written by another program since the text was read
};
// The names to list, in order: the display name, followed by the file's folder where two
// items share a display name.
std::vector<std::string> recovery_item_names(const std::vector<RecoveryItem> &items);
// "Recover %d unsaved texts?" about several drafts at once, each listed with its time; the
// answers as for recovery_ask, for all of them.
gint recovery_ask_many(GtkWidget *parent, const std::vector<RecoveryItem> &items);

// Tells that what was left behind cannot be used (reason says why) and where it was put aside
// (unless aside is empty), so that the user can still look at it.
void recovery_report_unusable(GtkWidget *parent, const gchar *reason, const StateFile &aside);
