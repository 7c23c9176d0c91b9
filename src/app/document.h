// SPDX-License-Identifier: GPL-2.0-or-later
// A document's life: it becomes current here, whatever brought it (Open, Save As, a drop, a
// recovered draft, a reload, the start), and its text goes into the buffer here, a large one in
// steps of the main loop while the window answers.
#pragma once

#include "base/state.h"
#include "file/docio.h"

#include <functional>

// How the text of the document that becomes current reaches the buffer.
enum class DocumentFill {
    READ,      // just read from its file: not modified, the cursor at the start
    REREAD,    // read again: in place of the old text as one step that Undo takes back
    RECOVERED, // a draft's text: modified, the cursor at the draft's offset
    KEPT,      // the buffer's own text, just written under the record's name (Save As)
    AS_IS,     // the buffer's text and history as they stand: a load given up part way
    EMPTY,     // no text: an untitled document, as at the start (Close)
};

// The new document's text: read by file_read_document, or a draft's.
struct DocumentText {
    DocioText doc;     // READ, REREAD, RECOVERED: its text and whether it was cut at a zero byte
    gint64 cursor = 0; // RECOVERED: the character offset of the cursor
};

// Makes fi the current document (the old record is released, and the work queued for the old
// document dropped unless it is KEPT) with its text: fills the buffer, sets the undo history
// (cleared, or one step more for REREAD), the line break that Return inserts, the title and
// the Save item, and drops the draft of a text that is not modified. fi's disk state is the
// one the program now knows of its file. A READ text of FILE_FIRST_SCREEN_FROM bytes or more
// goes in from the main loop: its first screen first, then the rest piece by piece.
void document_make_current(DocumentInfoPtr fi, DocumentFill fill, DocumentText text = {});

// A record for the file at path that a drop or File -> Recent Files opens: read in the current
// document's character set when the user forced that one, else in the one it is found in.
DocumentInfoPtr document_info_for_path(const gchar *path);
// An untitled record read and written in the current document's character set, as the one
// given on the command line.
DocumentInfoPtr document_info_untitled();
// Reads fi's file and makes it current: 0, or -1 after telling why it cannot be read, with the
// current document as it was.
gint document_open(DocumentInfoPtr fi);
// Reads the current document's file again (another program changed it, or the user asks for
// another set): 0, or -1 as above. With charset, in that set, forced as given.
gint document_reload(const gchar *charset = nullptr, gint forced = 0);

// Whether the current document's text is still going into the buffer. Meanwhile the input
// whose effect could depend on the text not yet in waits, and is handled after it, in order.
bool document_loading();
// Runs fn now, or once the current load has ended (the text in, or the document given up):
// work that need not come before the input, kept out of the load's peak of memory.
void document_after_load(std::function<void()> fn);
// Runs command now, or once the whole text is in, in line with the input that waits: for the
// commands that act on the whole text (search, save, print, ...).
void document_when_whole(std::function<void()> command);
