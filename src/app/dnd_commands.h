// SPDX-License-Identifier: GPL-2.0-or-later
// What a drop of files does: the first file replaces the document (after the save-changes
// question), every further one opens in a process of its own.
#pragma once

#include "file/urilist.h"

#include <gtk/gtk.h>

// The handler of the view's file drops: tells which entries are no local files, asks before
// opening many, then opens them.
void dnd_open_files(GtkWidget *view, const UriList &list);
