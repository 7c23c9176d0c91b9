// SPDX-License-Identifier: GPL-2.0-or-later
// Moving documents between the disk and the buffer.
#pragma once

#include "base/state.h"
#include "file/docio.h"

// Starts reading fi's file in a worker, for file_read_document to take: at start-up, while
// the window is being built.
void file_prefetch(const DocumentInfo *fi);
// Reads the file of fi into doc and updates fi from it (character set, line ending, disk
// state); the buffer is not touched. With detect_again the set is detected anew unless it was
// forced. false, with fi as it was, after showing why the file cannot be read.
bool file_read_document(GtkWidget *view, DocumentInfo *fi, bool detect_again, DocioText &doc);
// How a text that has been read goes into the buffer.
enum class FileShow {
    FRESH,    // as a new document: not modified, the cursor at the start
    ONE_STEP, // in place of the old text, as one step that Undo takes back, the cursor kept
    // As FRESH, but only the text's first screen goes in: file_show_rest puts in the rest.
    // Everything decided about the whole text (the long-line wrap) is decided first.
    FIRST_SCREEN,
};
// Puts the text of fi's file into the buffer (taking doc's text), makes Return insert the
// document's line break and tells of a text cut at a zero byte; a fresh one goes into the
// recent files. The buffer is left not modified.
void file_show_document(GtkWidget *view, DocumentInfo *fi, DocioText &doc, FileShow how);
// A text of this many bytes or more is shown in two steps, its first screen first.
constexpr gsize FILE_FIRST_SCREEN_FROM = gsize(1) << 20;
// The bytes of text that go in first: more than a screen holds, ending after a line feed
// when one comes soon enough, and never inside a character.
gsize file_first_screen_bytes(const std::string &text);
// After file_show_document as FIRST_SCREEN: the rest of doc's text goes in, and the document
// ends as FRESH leaves it.
void file_show_rest(GtkWidget *view, DocumentInfo *fi, DocioText &doc);
// file_read_document, then file_show_document as FRESH: 0 when loaded, -1 when the file
// exists but cannot be read (the error has been shown).
gint file_open_real(GtkWidget *view, DocumentInfo *fi);
// The format fi's file is read and written in.
DocioFormat file_format_of(const DocumentInfo *fi);
// The notice of a text whose units could not all be read.
constexpr char FILE_LOSSY_NOTICE[] = "lossy-read";
// Adds the file at path to the recent files once view's text is on screen: the toolkit reads
// the whole list on its first use.
void file_add_recent_later(GtkWidget *view, const gchar *path);
// Makes Return insert the line break that fi's document holds in the buffer: its own style
// while its mixed line endings are kept, else LF.
void file_apply_line_break(const DocumentInfo *fi);
