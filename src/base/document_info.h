// SPDX-License-Identifier: GPL-2.0-or-later
// The record of a document: its file, how the file is stored, what the program last knew of it.
// GLib alone, so that code without a window (and workers) may hold one.
#pragma once

#include "base/document_types.h"
#include "base/gptr.h"

#include <memory>

// The byte forms of the document's file (file/charset_forms.h), shared by the records that copy
// it and never changed.
struct CharsetForms;

// The record owns its strings: a copy holds copies of them.
struct DocumentInfo {
    GCharString path;          // file-system encoding; null for an untitled document
    GCharString charset;       // null: detected when reading, the locale's set when saving
    gint forced = 0;           // 1 when the user gave the character set by hand
    char lineend = LINEEND_LF; // a line-ending code: LINEEND_LF, LINEEND_CR or LINEEND_CR_LF
    // 1 when the buffer holds the file's own mixed line breaks, saved as they are (Return then
    // inserts lineend's break); 0 when every line break is saved in lineend's style.
    gint lineend_kept = 0;
    // The byte order mark the file began with (BOM_NONE, BOM_UTF8, ... of file/bom.h): no part
    // of the text, written again by a save in the set it belongs to, dropped by one in another.
    char bom = 0;
    // 1 when units of the file could not be read and are shown as U+FFFD: a save over it asks.
    gint lossy = 0;
    // The forms the file gave characters its set writes in more than one way, for a save in
    // that set; null when it gave none.
    std::shared_ptr<const CharsetForms> forms;
    DiskState disk{}; // the file as last read or written, to tell another program's change
};

struct DocumentInfoDeleter {
    void operator()(DocumentInfo *fi) const;
};
// The owner of a record that is not (yet) the current one.
using DocumentInfoPtr = std::unique_ptr<DocumentInfo, DocumentInfoDeleter>;

// A record with the start-up values: no path, no character set, not forced, LF, not kept.
DocumentInfo *document_info_new();
// A deep copy that owns its strings.
DocumentInfo *document_info_copy(const DocumentInfo *fi);
void document_info_free(DocumentInfo *fi);
// Back to the start-up values, in place.
void document_info_reset(DocumentInfo *fi);
