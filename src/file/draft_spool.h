// SPDX-License-Identifier: GPL-2.0-or-later
// A draft's text written away piece by piece as it is copied from the buffer, to a file with no
// name in the drafts' folder (nothing is left of it whatever way the process ends), then made
// into the draft with the edits of the pieces that came meanwhile: one piece held at a time.
#pragma once

#include "file/draft.h"
#include "file/piece.h"
#include "file/piece_edit.h"

#include <glib.h>
#include <string>
#include <sys/types.h>
#include <vector>

class DraftSpool {
  public:
    DraftSpool() = default;
    ~DraftSpool();
    DraftSpool(const DraftSpool &) = delete;
    DraftSpool &operator=(const DraftSpool &) = delete;

    // Makes the file beside the drafts of owner; false with error set.
    bool open(const StateFolder &folder, const ProcessStamp &owner, GError **error);
    // Writes the next piece away; false with error set.
    bool add(BytePiece &piece, GError **error);
    // Writes the draft of the pieces, each with its edits (in the order they were made), to a
    // new temporary file beside the draft (draft_write_temp), and returns it; empty with error
    // set. A job asked to stop meanwhile writes nothing.
    StateFile write_draft(const DraftMeta &meta, std::vector<PieceEdit> edits, GError **error);

  private:
    struct Span {
        off_t at = 0;
        gsize size = 0;
    };
    bool read(const Span &span, std::string &bytes);
    void set_error(GError **error, int saved);

    StateFolder folder_;
    ProcessStamp owner_;
    int fd_ = -1;
    off_t end_ = 0;
    std::vector<Span> spans_;
};
