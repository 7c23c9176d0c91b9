// SPDX-License-Identifier: GPL-2.0-or-later
// Saves that an ended process left half done: at start-up, the user is told and may have the
// file's old text put back.
#pragma once

#include "file/saveguard.h"

#include <glib.h>
#include <gtk/gtk.h>

// Removes the temporary files of ended saves, then asks about every file that a save was
// rewriting in place when its process ended, over the main window. Runs after the window is
// shown and before the document is loaded, so that a file put back is read as it is now.
void interrupted_offer();

// "Saving '%s' was interrupted at %s. Put back the text the file had before?" with the file's
// name and the time of the save, told that the file has changed since or is gone where state
// says so (then Cancel is the default, as Yes would replace newer text): GTK_RESPONSE_YES,
// GTK_RESPONSE_NO, or GTK_RESPONSE_CANCEL (also when the question is closed).
gint interrupted_ask(GtkWidget *parent, SaveguardFileState state, const gchar *name,
                     gint64 unix_seconds);
