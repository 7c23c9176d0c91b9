// The open and save dialog with its character-coding and line-ending menus.
#pragma once

#include "app/state.h"

// mode 1: Open, mode 0: Save As. A new record the caller owns, or null when cancelled.
DocumentInfo *get_fileinfo_from_selector(DocumentInfo *fi, gint mode);
