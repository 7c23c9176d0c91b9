// SPDX-License-Identifier: GPL-2.0-or-later
// Reading a document's file into a text, with what it tells of the file: the buffer is filled
// elsewhere (app/document). No window here: the rest of a large file is read in a worker.
#pragma once

#include "base/document_info.h"
#include "file/docio.h"
#include "file/prefetch.h"

#include <memory>
#include <string>

// Starts reading fi's file in a worker, for file_read_document to take: at start-up, while
// the window is being built.
void file_prefetch(const DocumentInfo *fi);
// Reads the file of fi into doc and updates fi from it (character set, line ending, disk
// state). With detect_again the set is detected anew unless it was forced. A file only looked
// over by the start's worker gives doc.rest_to_come: its first screen, and what is decided
// about the whole. false, with fi as it was and error set, when the file cannot be read.
bool file_read_document(DocumentInfo *fi, bool detect_again, DocioText &doc, GError **error);
// Makes doc the whole text of fi's file when only its start was read, reading the file again
// when it is no longer the one looked over; false with error set, doc empty and nothing known
// of the file on disk, when it cannot be read.
bool file_take_whole(DocumentInfo *fi, DocioText &doc, GError **error);

// The rest of a text whose start alone was read, read in a worker.
struct FileRest {
    std::string path;
    DocioFormat wanted;
    std::shared_ptr<Prefetch> kept; // null: the file must be read again
    DocioText doc;                  // the start given, then the whole text
    bool same = false;              // the whole is the file as looked over
    GErrorOut error;                // why the file could not be read again
};
// What file_read_rest needs for fi's document whose start is doc (taken from it).
std::shared_ptr<FileRest> file_rest_for(const DocumentInfo *fi, DocioText &doc);
// In a worker: the whole text into rest->doc, or the file read again when it changed.
void file_read_rest(FileRest &rest);
// On the main thread, after file_read_rest: fi as file_read_document leaves it when the file
// was read again; false with error set as file_take_whole's.
bool file_take_rest(FileRest &rest, DocumentInfo *fi, DocioText &doc, GError **error);

// A text of this many bytes or more is shown in steps, its first screen first.
constexpr gsize FILE_FIRST_SCREEN_FROM = gsize(1) << 20;
// The bytes of text that go in first: more than a screen holds, ending after a line feed
// when one comes soon enough, and never inside a character.
gsize file_first_screen_bytes(const std::string &text);
// The format fi's file is read and written in.
DocioFormat file_format_of(const DocumentInfo *fi);
// The notice of a text whose units could not all be read.
constexpr char FILE_LOSSY_NOTICE[] = "lossy-read";
