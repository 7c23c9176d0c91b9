// SPDX-License-Identifier: GPL-2.0-or-later
// A document's bytes on disk and the text the editor holds, turned into each other without a
// window: line endings, character sets with their detection and fallback, the zero-byte cut,
// the size limits and the safe write.
#pragma once

#include "file/bom.h"
#include "file/charset_forms.h"
#include "file/lineend.h"
#include "file/piece.h"

#include <glib.h>
#include <memory>
#include <string>
#include <sys/stat.h>

// A text buffer counts in gint: files and texts of this many bytes or more are too large.
constexpr gsize DOCIO_SIZE_LIMIT = G_MAXINT;

#define DOCIO_ERROR (docio_error_quark())
GQuark docio_error_quark();

// Failures of this module. Reading also fails in G_FILE_ERROR and converting in
// G_CONVERT_ERROR, as GLib reports them. Every message is a finished text for the user.
enum DocioError {
    DOCIO_ERROR_NOT_REGULAR,  // a FIFO, device or socket: reading it might never end
    DOCIO_ERROR_TOO_LARGE,    // the file or its text does not fit a text buffer
    DOCIO_ERROR_OPEN_FAILED,  // the file could not be opened or created for writing
    DOCIO_ERROR_WRITE_FAILED, // writing, flushing or closing failed; the old bytes are kept
    DOCIO_ERROR_COPY_FAILED,  // a rewrite in place found no room for a copy of the old bytes
};

struct CharsetForms;

// How a document is stored on disk.
struct DocioFormat {
    // Empty: found when reading (UTF-16 without a mark, else detected and checked against the
    // other sets of the locale's row, charset_check.h), the locale's set when writing. A set
    // that cannot read the bytes gives way to the row's best that can, before ISO-8859-1.
    std::string charset;
    bool forced = false; // the user gave the set by hand
    // Reading with no set given: the set the user chose for the file before, taken when it
    // reads the bytes (docio_decode).
    std::string remembered;
    char lineend = LINEEND_LF;
    // The text holds the file's own mixed line breaks and is written with them as they are.
    // Otherwise every line break of the text (LF, CR, CR LF) is written in lineend's style.
    bool kept_lineends = false;
    // The byte order mark the file began with, written first when it belongs to charset.
    char bom = BOM_NONE;
    // The forms the file gave characters its set writes in more than one way
    // (charset_forms.h): found when reading, written again by a save in that set.
    std::shared_ptr<const CharsetForms> forms;
};

// A document as read.
struct DocioText {
    std::string text;   // UTF-8; the line breaks made LF when all were of the first one's style
    DocioFormat format; // the set it was read in, the first line ending, whether mixed ones kept
    bool cut_at_zero = false;  // the text held a zero byte: it ends before it
    gsize bad_units = 0;       // units after a mark that could not be read, each now U+FFFD
    gsize longest_line = 0;    // the bytes of its longest line, its lines ending at LF
    bool rest_to_come = false; // text is only the start of the text the rest is decided for
};

// The file as the last read or write left it.
struct DocioDisk {
    bool exists = false;  // false when no file is at the path (a document not yet saved)
    struct stat st = {};  // taken after the read or the write, when the file exists
    int error_number = 0; // the system's reason (errno) a write failed; 0 when there is none
};

// Reads all bytes of the file at path. No file there gives no bytes and disk.exists false.
bool docio_read_file(const gchar *path, std::string &bytes, DocioDisk &disk, GError **error);
// The text of bytes read from the file at path (named in messages only). Bytes that begin with
// a byte order mark of the format's set, or of any set when none is given, are read in the
// mark's set without the mark (bom_decode). Otherwise the format's set is used when given;
// else the remembered set when it reads the bytes without an error and, unless it is UTF-8,
// they are not valid UTF-8 beyond ASCII; else the set is detected. What cannot be read in the
// set given or detected is read as ISO-8859-1, which then clears forced. A
// set whose text holds zero bytes is converted whole and the text cut at its first zero; any
// other set has its bytes cut at the first zero byte. The line breaks are made LF when all are
// of the style of the first one, else kept as they are (kept_lineends). The format's line
// ending, kept_lineends and mark are not looked at.
bool docio_decode(std::string bytes, const DocioFormat &wanted, const gchar *path, DocioText &out,
                  GError **error);
// docio_read_file, then docio_decode.
bool docio_load(const gchar *path, const DocioFormat &wanted, DocioText &out, DocioDisk &disk,
                GError **error);

// The UTF-8 text of a document given piece by piece, each piece ending at a whole character,
// and again from its start when asked.
class DocioTextSource {
  public:
    virtual ~DocioTextSource() = default;
    // The next piece; false at the end of the text, or when it cannot be given whole.
    virtual bool next(BytePiece &piece) = 0;
    virtual void restart() = 0;
    virtual bool failed() const { return false; }
};

// A text held whole, given in pieces of about piece_bytes (never a character cut).
class DocioStringSource : public DocioTextSource {
  public:
    explicit DocioStringSource(const std::string &text, gsize piece_bytes = 1 << 20)
        : text_(text), piece_bytes_(piece_bytes) {}
    DocioStringSource(std::string &&, gsize = 0) = delete; // the text must outlive the source
    bool next(BytePiece &piece) override;
    void restart() override { at_ = 0; }

  private:
    const std::string &text_;
    gsize piece_bytes_;
    gsize at_ = 0;
};

// Turns a UTF-8 text given piece by piece into a file's bytes in a format: the format's mark
// when it belongs to the set, then each piece in the format's line endings (see kept_lineends)
// and set. A line break cut between two pieces, and a stateful set's shifts, carry over.
class DocioEncoder {
  public:
    explicit DocioEncoder(const DocioFormat &format);
    ~DocioEncoder();
    DocioEncoder(const DocioEncoder &) = delete;
    DocioEncoder &operator=(const DocioEncoder &) = delete;
    // Replaces the next piece of the text (ending at a whole character) by its bytes; false,
    // with error set, when the set cannot hold a character of it or cannot be written at all.
    bool encode(BytePiece &piece, GError **error);
    // After the last piece: the bytes that end the file (a stateful set's return to its first
    // state), often none.
    bool finish(BytePiece &tail, GError **error);
    // From the start of a text again.
    void restart();

  private:
    void line_breaks(BytePiece &piece);
    bool convert(BytePiece &piece, bool last, GError **error);
    bool convert_hz(BytePiece &piece, bool last, GError **error);
    bool open_converter(GError **error);

    DocioFormat format_;
    std::string charset_;
    bool utf8_ = true;
    bool hz_ = false;                       // HZ, which the system's converter does not know
    CharsetFormsWriter forms_{nullptr, ""}; // the file's own forms of characters written in several
    std::string mark_;
    GIConv converter_ = reinterpret_cast<GIConv>(-1);
    bool first_ = true;
    bool after_cr_ = false; // the piece before ended in a CR, written as a line break
    std::string pending_;   // bytes of a character the converter has not taken yet
    std::string spare_;     // the allocation of the bytes made last
};

// The bytes of a UTF-8 text in the format's line ending (see kept_lineends) and set, after the
// format's mark when it belongs to that set (DocioEncoder over the text).
bool docio_encode(std::string text, const DocioFormat &format, std::string &bytes, GError **error);
// Replaces the file at path by the bytes of text in the format so that a failure leaves the old
// bytes (safewrite_stream); without_copy: the user has agreed to a rewrite in place with no copy
// of the old bytes kept. A text that the set cannot hold leaves the file as it was, and that
// failure is the one reported, whatever else went wrong.
bool docio_write_text(const gchar *path, DocioTextSource &text, const DocioFormat &format,
                      DocioDisk &disk, GError **error, bool without_copy = false);
// docio_write_text of a text held whole.
bool docio_save(const gchar *path, std::string text, const DocioFormat &format, DocioDisk &disk,
                GError **error);
