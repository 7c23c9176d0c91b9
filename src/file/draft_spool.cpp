// SPDX-License-Identifier: GPL-2.0-or-later
#include "file/draft_spool.h"

#include "base/i18n.h"
#include "base/worker.h"
#include "file/fdwrite.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// Keeps text pieces in one unnamed scratch file and later turns them into a draft. open must
// succeed first; add then appends pieces end to end and notes where each lies in spans_, whose
// index is the piece number that edits refer to. write_draft reads the pieces back through these
// spans, applies the edits and streams the result to draft_write_temp. It frees the scratch file
// as it goes, so it can be done only once per spool.
DraftSpool::~DraftSpool() {
    if (fd_ >= 0)
        close(fd_);
}

void DraftSpool::set_error(GError **error, int saved) {
    statedir_set_file_error(error, saved, folder_.path, _("cannot write the draft"));
}

bool DraftSpool::open(const StateFolder &folder, const ProcessStamp &owner, GError **error) {
    folder_ = folder;
    owner_ = owner;
    StateFile file{folder, std::string()};
    fd_ = statedir_create_temp(folder, draft_file_for(folder, owner).name + ".", &file.name, true);
    if (fd_ < 0) {
        set_error(error, errno);
        return false;
    }
    statedir_remove(file); // read and written through fd_ alone
    return true;
}

bool DraftSpool::add(BytePiece &piece, GError **error) {
    const gsize size = piece.size();
    if (!fdwrite_all(fd_, piece.data(), size, end_)) {
        set_error(error, errno);
        return false;
    }
    // Recorded only after a full write: a failed add leaves end_ in place. Pieces of 100 and 50
    // bytes give spans at 0 and 100, and end_ becomes 150.
    spans_.push_back({end_, size});
    end_ += off_t(size);
    return true;
}

bool DraftSpool::read(const Span &span, std::string &bytes) {
    bytes.resize(span.size);
    gsize got = 0;
    while (got < span.size) {
        const ssize_t n = pread(fd_, &bytes[got], span.size - got, span.at + off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // End of file sets no errno; without EIO here, write_draft could store 0 as read_error
            // and miss the failure.
            if (n == 0)
                errno = EIO;
            return false;
        }
        got += gsize(n);
    }
    return true;
}

StateFile DraftSpool::write_draft(const DraftMeta &meta, std::vector<PieceEdit> edits,
                                  GError **error) {
    // Ascending pieces let one iterator walk the edits beside the spans; stability keeps edits of
    // the same piece in the order they were made.
    std::stable_sort(edits.begin(), edits.end(),
                     [](const PieceEdit &a, const PieceEdit &b) { return a.piece < b.piece; });
    int read_error = 0;
    std::string bytes;
    // Each piece as its edits leave it; false when it cannot be read.
    auto piece = [&](gsize i, std::vector<PieceEdit>::const_iterator &edit) {
        if (!read(spans_[i], bytes)) {
            read_error = errno;
            return false;
        }
        for (; edit != edits.end() && edit->piece == i; ++edit)
            piece_edit_apply(bytes, *edit);
        return true;
    };
    // The length first, for the record: only the edited pieces are read for it.
    gsize length = 0;
    // With pieces of 100 and 50 bytes and an edit adding 3 to the second, only the second is read
    // and length is 153.
    auto next_edit = edits.cbegin();
    for (gsize i = 0; i < spans_.size(); i++) {
        if (next_edit == edits.end() || next_edit->piece != i)
            length += spans_[i].size;
        else if (piece(i, next_edit))
            length += bytes.size();
        else
            break;
    }
    // Stopping early, on cancellation or a failed read, yields fewer bytes than length, which
    // makes draft_write_temp fail. The punched holes destroy what was read, so this relies on the
    // overload that calls text once.
    DraftText text = [&](const std::function<bool(const gchar *, gsize)> &take) {
        auto edit = edits.cbegin();
        for (gsize i = 0; i < spans_.size() && !worker_cancelled(); i++) {
            if (!piece(i, edit) || !take(bytes.data(), bytes.size()))
                return;
            // The text is on the disk once beside the draft at the most, not twice.
            fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, spans_[i].at,
                      off_t(spans_[i].size));
        }
    };
    StateFile temp;
    if (read_error == 0)
        temp = draft_write_temp(folder_, owner_, meta, length, text, false, error);
    // The writer saw only a short text, so its error gives way to the read's own.
    if (read_error != 0) {
        g_clear_error(error);
        if (!temp.empty())
            statedir_remove(temp);
        set_error(error, read_error);
        return StateFile();
    }
    return temp;
}
