// SPDX-License-Identifier: GPL-2.0-or-later
// Moving documents between the disk and the buffer.
#pragma once

#include "app/state.h"
#include "file/docio.h"

// Reads the file of fi into doc and updates fi from it (character set, line ending, disk
// state); the buffer is not touched. With detect_again the set is detected anew unless it was
// forced. false, with fi as it was, after showing why the file cannot be read.
bool file_read_document(GtkWidget *view, DocumentInfo *fi, bool detect_again, DocioText &doc);
// How a text that has been read goes into the buffer.
enum class FileShow {
    FRESH,    // as a new document: not modified, the cursor at the start
    ONE_STEP, // in place of the old text, as one step that Undo takes back, the cursor kept
};
// Puts the text of fi's file into the buffer (taking doc's text), makes Return insert the
// document's line break and tells of a text cut at a zero byte; a fresh one goes into the
// recent files. The buffer is left not modified.
void file_show_document(GtkWidget *view, const DocumentInfo *fi, DocioText &doc, FileShow how);
// file_read_document, then file_show_document as FRESH: 0 when loaded, -1 when the file
// exists but cannot be read (the error has been shown).
gint file_open_real(GtkWidget *view, DocumentInfo *fi);
// 0 when written, -1 otherwise (the error has been shown).
gint file_save_real(GtkWidget *view, DocumentInfo *fi);
// Makes Return insert the line break that fi's document holds in the buffer: its own style
// while its mixed line endings are kept, else LF.
void file_apply_line_break(const DocumentInfo *fi);
