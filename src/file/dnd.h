// SPDX-License-Identifier: GPL-2.0-or-later
// Drops of files and text onto the view.
#pragma once

#include "file/urilist.h"

#include <gtk/gtk.h>

// The info numbers of the view's drop targets.
constexpr guint DND_INFO_UTF8_STRING = 1;
constexpr guint DND_INFO_COMPOUND_TEXT = 2;
constexpr guint DND_INFO_TEXT_PLAIN = 3;
constexpr guint DND_INFO_URI_LIST = 4;

// Opens the files of a drop: the list as read, local files and refused entries apart.
using DndFilesHandler = void (*)(GtkWidget *view, const UriList &list);

// Makes the view a drop destination for text and lists of files, which go to open_files;
// called once.
void dnd_init(GtkWidget *view, DndFilesHandler open_files);
