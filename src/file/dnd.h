// SPDX-License-Identifier: GPL-2.0-or-later
// Drops of files and text onto the view.
#pragma once

#include <gtk/gtk.h>
#include <string>
#include <vector>

// The info numbers of the view's drop targets.
constexpr guint DND_INFO_UTF8_STRING = 1;
constexpr guint DND_INFO_COMPOUND_TEXT = 2;
constexpr guint DND_INFO_TEXT_PLAIN = 3;
constexpr guint DND_INFO_URI_LIST = 4;

// Makes the view a drop destination for text and lists of files; called once.
void dnd_init(GtkWidget *view);
// One message over view's window naming what was given to open but is no local file.
void dnd_report_refused(GtkWidget *view, const std::vector<std::string> &refused);
