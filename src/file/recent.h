// SPDX-License-Identifier: GPL-2.0-or-later
// The desktop's list of recently used files, which the file chooser shows too.
#pragma once

#include <glib.h>

// Called on the main thread when the list could not be written, with the reason.
using RecentFailed = void (*)(const gchar *reason);

// Adds the file at path (file-system encoding) in a worker, items older than max_age_days
// dropped (none when it is negative; 0 turns the list off); nothing happens for a name that is
// no URI. A failure is handed to failed.
void recent_add_file(const gchar *path, gint max_age_days, RecentFailed failed);
