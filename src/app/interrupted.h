// SPDX-License-Identifier: GPL-2.0-or-later
// Saves that an ended process left half done: at start-up, the user is told and may have the
// file's old text put back.
#pragma once

#include <glib.h>
#include <gtk/gtk.h>

// Removes the temporary files of ended saves, then asks about every file that a save was
// rewriting in place when its process ended, over the main window. Runs after the window is
// shown and before the document is loaded, so that a file put back is read as it is now.
void interrupted_offer();
