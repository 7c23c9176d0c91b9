// SPDX-License-Identifier: GPL-2.0-or-later
// The open and save dialog with its character-coding and line-ending menus.
#pragma once

#include "base/state.h"

// The two dialogs; the Open dialog's coding menu has one item more, Auto-Detect, first.
enum SelectorMode : gint { MODE_SAVE_AS = 0, MODE_OPEN = 1 };

// mode: a SelectorMode. A new record, or null when cancelled.
DocumentInfoPtr get_fileinfo_from_selector(DocumentInfo *fi, gint mode);
