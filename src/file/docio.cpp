// SPDX-License-Identifier: GPL-2.0-or-later
// A document's bytes on disk and the text the editor holds, turned into each other without a
// window.
#include "file/docio.h"

#include "base/gptr.h"
#include "base/i18n.h"
#include "file/bom.h"
#include "file/charset.h"
#include "file/charset_check.h"
#include "file/charset_forms.h"
#include "file/hz.h"
#include "file/parts.h"
#include "file/readall.h"
#include "file/safewrite.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace {

constexpr const gchar *FALLBACK_CHARSET = "ISO-8859-1";
// A text this large is looked over for its characters' forms on a thread of its own.
constexpr gsize FORMS_BESIDE_FROM = gsize(1) << 20;

bool too_large(gsize len) {
    return len >= DOCIO_SIZE_LIMIT;
}

// format holds one "%s" for the file's display name.
void set_named_error(GError **error, DocioError code, const gchar *format, const gchar *path) {
    GCharPtr name(g_filename_display_name(path));
    g_set_error(error, DOCIO_ERROR, code, format, name.get());
}

GCharPtr convert(const std::string &text, const gchar *to, const gchar *from, gsize &len,
                 GError **error) {
    return GCharPtr(g_convert(text.data(), gssize(text.size()), to, from, nullptr, &len, error));
}

// Replaces text by head and len bytes of out; the old text goes before the copy is made.
void take(std::string &text, const GCharPtr &out, gsize len, const std::string &head = "") {
    std::string().swap(text);
    text.reserve(head.size() + len);
    text.assign(head);
    text.append(out.get(), len);
}

// Text that charset cannot read, read in the first set of the locale's row that reads it, in
// the check's order, else in the fallback set; charset names the set used.
GCharPtr fall_back(const std::string &text, std::string &charset, gsize &len, GError **error) {
    for (const gchar *set : charset_check_fallbacks(text.data(), text.size(), charset.c_str(),
                                                    charset_check_locale())) {
        if (GCharPtr out{charset_to_valid_utf8(text.data(), text.size(), set, &len)}) {
            charset = set;
            return out;
        }
    }
    charset = FALLBACK_CHARSET;
    return convert(text, "UTF-8", FALLBACK_CHARSET, len, error);
}

// The forms text gives characters that charset writes otherwise; null when it cannot tell.
std::shared_ptr<const CharsetForms> forms_of(const std::string &text, const std::string &charset) {
    try {
        return charset_forms_find(text.data(), text.size(), charset.c_str());
    } catch (const std::bad_alloc &) {
        return nullptr; // the converter's own forms then
    }
}

// text read as UTF-8 from charset, or null, and the forms it gives; a large text is looked
// over for them beside the conversion.
GCharPtr to_utf8_with_forms(const std::string &text, const std::string &charset, gsize &len,
                            std::shared_ptr<const CharsetForms> &forms) {
    GCharPtr out;
    auto convert = [&] {
        out.reset(charset_to_valid_utf8(text.data(), text.size(), charset.c_str(), &len));
    };
    if (text.size() < FORMS_BESIDE_FROM || !charset_forms_possible(charset.c_str())) {
        convert();
        if (out)
            forms = forms_of(text, charset);
        return out;
    }
    parts_run(2, [&](gsize part) {
        if (part == 0)
            convert();
        else
            forms = forms_of(text, charset);
    });
    if (!out)
        forms.reset();
    return out;
}

// Converts text to UTF-8 from charset, else as fall_back does, and finds the forms its bytes
// give characters the set writes otherwise; false when nothing reads it.
bool convert_to_utf8(std::string &text, std::string &charset, bool &fell_back,
                     std::shared_ptr<const CharsetForms> &forms, GError **error) {
    gsize len = 0;
    GCharPtr out = to_utf8_with_forms(text, charset, len, forms);
    if (!out) {
        fell_back = true;
        out = fall_back(text, charset, len, error);
        if (!out)
            return false;
        forms = forms_of(text, charset);
    }
    take(text, out, len);
    return true;
}

// Converts text, which may hold zero bytes, to UTF-8 from a set whose text holds them; false,
// text untouched, when the set does not read it. The text is cut at its first zero later, so
// only what comes before it must be valid.
bool wide_to_utf8(std::string &text, const gchar *from) {
    gsize len = 0;
    GCharPtr out = convert(text, "UTF-8", from, len, nullptr);
    if (!out || !g_utf8_validate(out.get(), gssize(strnlen(out.get(), len)), nullptr))
        return false;
    take(text, out, len);
    return true;
}

// Text read in the set chosen for its file before, when that set reads it: without an error,
// and, unless the set is UTF-8, when it is not valid UTF-8 beyond ASCII, as a file converted
// to UTF-8 since would be. False, text untouched, otherwise.
bool read_in_remembered(std::string &text, const std::string &set,
                        std::shared_ptr<const CharsetForms> &forms) {
    if (set.empty())
        return false;
    gsize first_high = 0;
    const bool utf8 = charset_utf8_check(text.data(), text.size(), &first_high);
    if (charset_names_utf8(set.c_str()))
        return utf8;
    if (utf8 && first_high < text.size())
        return false;
    gsize len = 0;
    GCharPtr out = to_utf8_with_forms(text, set, len, forms);
    if (!out)
        return false;
    take(text, out, len);
    return true;
}

} // namespace

GQuark docio_error_quark() {
    return g_quark_from_static_string("vellit-docio-error");
}

bool docio_read_file(const gchar *path, std::string &bytes, DocioDisk &disk, GError **error) {
    g_return_val_if_fail(path != nullptr, false);
    bytes.clear();
    disk = DocioDisk();
    // A FIFO would block the read until a writer comes, a device may never end.
    struct stat st;
    bool exists = stat(path, &st) == 0;
    if (exists && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        // TRANSLATORS: %s is the file's name (a FIFO, a device or a socket).
        set_named_error(error, DOCIO_ERROR_NOT_REGULAR,
                        _("'%s' is not a regular file and cannot be opened as a document"), path);
        return false;
    }
    if (exists && S_ISREG(st.st_mode) && too_large(gsize(st.st_size))) {
        // TRANSLATORS: %s is the file's name.
        set_named_error(error, DOCIO_ERROR_TOO_LARGE, _("'%s' is too large to be edited"), path);
        return false;
    }
    GErrorOut read_error;
    struct stat read_state;
    if (!readall_file(path, bytes, &read_state, read_error.out())) {
        // Only a file that is not there starts a new document. A path through a folder
        // without search permission, or one too long, says nothing of whether a file is
        // there, and a path through a file can never hold one: those are errors.
        if (g_error_matches(read_error.get(), G_FILE_ERROR, G_FILE_ERROR_NOENT))
            return true;
        g_propagate_error(error, g_error_copy(read_error.get()));
        return false;
    }
    disk.st = read_state;
    disk.exists = read_state.st_mode != 0; // no state: the file went away meanwhile
    return true;
}

bool docio_decode(std::string bytes, const DocioFormat &wanted, const gchar *path, DocioText &out,
                  GError **error) {
    g_return_val_if_fail(path != nullptr, false);
    bool had_bytes = !bytes.empty();
    std::string charset = wanted.charset;
    bool fell_back = false;
    std::shared_ptr<const CharsetForms> forms;
    // Marked text and sets whose text holds zero bytes are converted before the cut.
    BomText marked;
    bool decoded = bom_decode(bytes, wanted.charset, marked);
    if (decoded)
        charset = marked.charset;
    else if (!charset.empty() && charset_holds_zero_bytes(charset.c_str()) &&
             !(decoded = wide_to_utf8(bytes, charset.c_str()))) {
        charset = FALLBACK_CHARSET;
        fell_back = true;
    }
    const std::string &remembered = wanted.remembered;
    const bool remembered_wide =
        !remembered.empty() && charset_holds_zero_bytes(remembered.c_str());
    if (!decoded && charset.empty() && remembered_wide &&
        (decoded = wide_to_utf8(bytes, remembered.c_str())))
        charset = remembered;
    if (!decoded && charset.empty()) {
        const gchar *wide = charset_check_unmarked_wide(bytes.data(), bytes.size());
        if (wide && (decoded = wide_to_utf8(bytes, wide)))
            charset = wide;
    }
    // The text ends at the first zero byte; what follows is not shown and not saved.
    gsize zero = bytes.find('\0');
    bool cut = zero != std::string::npos;
    if (cut)
        bytes.resize(zero);
    if (!decoded && charset.empty() && !remembered_wide &&
        (decoded = read_in_remembered(bytes, remembered, forms)))
        charset = remembered;
    if (!decoded) {
        bool known_valid = false;
        if (charset.empty()) {
            const gchar *detected = detect_charset(bytes.c_str());
            charset = charset_check_choose(bytes.data(), bytes.size(),
                                           detected ? detected : get_default_charset(),
                                           charset_check_locale());
            // Detection names UTF-8 only for text it has found valid, and the check keeps it.
            known_valid =
                detected && charset_names_utf8(detected) && charset_names_utf8(charset.c_str());
        }
        // Valid UTF-8 read as UTF-8 is taken as it is, without a conversion.
        bool as_is = !had_bytes || (charset_names_utf8(charset.c_str()) &&
                                    (known_valid || charset_utf8_valid(bytes.c_str())));
        if (!as_is && !convert_to_utf8(bytes, charset, fell_back, forms, error))
            return false;
    }
    // The line endings are those of the text, as saving writes them: a conversion may drop
    // bytes between a CR and an LF, such as the escapes of a stateful set.
    char lineend = char(detect_line_ending(bytes.c_str()));
    // Mixed line endings stay as they are, so that saving gives the same bytes back.
    bool kept = lineend_is_mixed(bytes.c_str(), lineend);
    if (!kept && lineend != LINEEND_LF) {
        convert_line_ending_to_lf(&bytes[0]);
        bytes.resize(strlen(bytes.c_str()));
    }
    if (too_large(bytes.size())) {
        set_named_error(error, DOCIO_ERROR_TOO_LARGE, _("'%s' is too large to be edited"), path);
        return false;
    }

    out.text = std::move(bytes);
    out.format.charset = charset;
    out.format.forced = !wanted.charset.empty() && !fell_back && wanted.forced;
    out.format.lineend = lineend;
    out.format.kept_lineends = kept;
    out.format.bom = marked.bom;
    out.format.forms = std::move(forms);
    out.cut_at_zero = cut;
    out.bad_units = marked.bad_units;
    out.longest_line = lineend_longest_line(out.text.data(), out.text.size());
    out.rest_to_come = false;
    return true;
}

bool docio_load(const gchar *path, const DocioFormat &wanted, DocioText &out, DocioDisk &disk,
                GError **error) {
    std::string bytes;
    return docio_read_file(path, bytes, disk, error) &&
           docio_decode(std::move(bytes), wanted, path, out, error);
}

bool DocioStringSource::next(BytePiece &piece) {
    const gsize size = text_.size();
    if (at_ >= size)
        return false;
    auto inside_character = [&](gsize at) { return at < size && (text_[at] & 0xC0) == 0x80; };
    gsize end = std::min(size, at_ + std::max<gsize>(piece_bytes_, 1));
    while (end > at_ + 1 && inside_character(end))
        end--;
    while (inside_character(end))
        end++;
    piece = BytePiece(text_.substr(at_, end - at_));
    at_ = end;
    return true;
}

DocioEncoder::DocioEncoder(const DocioFormat &format) : format_(format) {
    charset_ = format.charset.empty() ? get_default_charset() : format.charset;
    utf8_ = charset_names_utf8(charset_.c_str());
    hz_ = hz_names(charset_.c_str());
    mark_ = bom_bytes(bom_for_save(format.bom, charset_.c_str()));
    forms_ = CharsetFormsWriter(format_.forms.get(), charset_.c_str());
}

DocioEncoder::~DocioEncoder() {
    if (converter_ != reinterpret_cast<GIConv>(-1))
        g_iconv_close(converter_);
}

void DocioEncoder::restart() {
    if (converter_ != reinterpret_cast<GIConv>(-1))
        g_iconv_close(converter_);
    converter_ = reinterpret_cast<GIConv>(-1);
    first_ = true;
    after_cr_ = false;
    pending_.clear();
    forms_ = CharsetFormsWriter(format_.forms.get(), charset_.c_str());
}

// Every line break (LF, CR, CR LF) in the format's style, unless the text keeps its own. A CR
// that ends a piece is written at once, and an LF that begins the next one is then its part.
void DocioEncoder::line_breaks(BytePiece &piece) {
    const gsize n = piece.size();
    if (format_.kept_lineends || n == 0)
        return;
    const char style = format_.lineend == LINEEND_CR || format_.lineend == LINEEND_CR_LF
                           ? format_.lineend
                           : LINEEND_LF;
    const gchar *in = piece.data();
    const bool has_cr = memchr(in, '\r', n) != nullptr;
    if (!has_cr && style == LINEEND_LF && !(after_cr_ && in[0] == '\n')) {
        after_cr_ = false;
        return;
    }
    const gchar *brk = lineend_break(style);
    const gsize brk_len = strlen(brk);
    std::string &out = spare_;
    out.clear();
    out.reserve(style == LINEEND_CR_LF ? n + n / 8 + 16 : n);
    gsize at = 0;
    if (after_cr_ && in[0] == '\n')
        at = 1;
    // Runs without a line break are copied whole; without a CR, the breaks are found fast.
    auto next_break = [&](gsize from) {
        if (!has_cr) {
            const void *lf = memchr(in + from, '\n', n - from);
            return lf ? gsize(static_cast<const gchar *>(lf) - in) : n;
        }
        while (from < n && in[from] != '\n' && in[from] != '\r')
            from++;
        return from;
    };
    while (at < n) {
        const gsize run = next_break(at);
        out.append(in + at, run - at);
        if (run == n)
            break;
        out.append(brk, brk_len);
        at = run + (in[run] == '\r' && run + 1 < n && in[run + 1] == '\n' ? 2 : 1);
    }
    after_cr_ = in[n - 1] == '\r';
    piece.replace(out);
}

bool DocioEncoder::open_converter(GError **error) {
    converter_ = g_iconv_open(charset_.c_str(), "UTF-8");
    if (converter_ != reinterpret_cast<GIConv>(-1))
        return true;
    // GLib's own words for why, as a conversion of the whole text gives them.
    gsize len = 0;
    g_free(g_convert("", 0, charset_.c_str(), "UTF-8", nullptr, &len, error));
    if (error && !*error)
        g_set_error(error, G_CONVERT_ERROR, G_CONVERT_ERROR_NO_CONVERSION,
                    g_dgettext("glib20", "Conversion from character set “%s” to “%s” is not "
                                         "supported"),
                    "UTF-8", charset_.c_str());
    return false;
}

namespace {

void set_unconvertible_error(GError **error, const std::string &charset) {
    // TRANSLATORS: Saving failed because the text has characters that the chosen
    // character set cannot hold; %s is the set's name, such as ISO-8859-1.
    g_set_error(error, G_CONVERT_ERROR, G_CONVERT_ERROR_ILLEGAL_SEQUENCE,
                _("Can't convert codeset to '%s'"), charset.c_str());
}

} // namespace

// HZ closes each run of GB2312 characters where the piece ends, and a run may not follow
// another: the piece's last run waits for the next piece, which may go on with it.
bool DocioEncoder::convert_hz(BytePiece &piece, bool last, GError **error) {
    const gchar *in = piece.data();
    gsize len = piece.size();
    if (!last)
        while (len > 0 && guchar(in[len - 1]) >= 0x80)
            len--;
    pending_.assign(in + len, piece.size() - len);
    std::string &out = spare_;
    out.clear();
    GErrorOut convert_error;
    if (!hz_from_utf8(in, len, out, convert_error.out())) {
        set_unconvertible_error(error, charset_);
        return false;
    }
    piece.replace(out);
    return true;
}

// As g_convert does it over a whole text: a character the set cannot hold, or holds only
// approximately, fails; a character cut at the piece's end waits for the next one.
bool DocioEncoder::convert(BytePiece &piece, bool last, GError **error) {
    if (!pending_.empty()) {
        pending_.append(piece.data(), piece.size());
        piece.replace(pending_);
        pending_.clear();
    }
    if (hz_)
        return convert_hz(piece, last, error);
    if (converter_ == reinterpret_cast<GIConv>(-1) && !open_converter(error))
        return false;
    gchar *in = const_cast<gchar *>(piece.data());
    gsize in_left = piece.size();
    std::string &out = spare_;
    // Room for the widest set and a stateful set's shifts at once: a call cut short by a full
    // buffer would not tell of a character converted only approximately.
    out.resize(4 * in_left + 64);
    gsize used = 0;
    for (;;) {
        gchar *to = &out[used];
        gsize out_left = out.size() - used;
        const gsize r = last ? g_iconv(converter_, nullptr, &in_left, &to, &out_left)
                             : g_iconv(converter_, &in, &in_left, &to, &out_left);
        used = out.size() - out_left;
        if (r == gsize(-1) && errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        if (r == gsize(-1) && errno == EINVAL && !last) {
            pending_.assign(in, in_left);
            break;
        }
        if (r == gsize(-1) && errno != EILSEQ) {
            g_set_error(error, G_CONVERT_ERROR, G_CONVERT_ERROR_FAILED,
                        g_dgettext("glib20", "Error during conversion: %s"), g_strerror(errno));
            return false;
        }
        if (r != 0) {
            set_unconvertible_error(error, charset_);
            return false;
        }
        break;
    }
    out.resize(used);
    forms_.apply(out);
    piece.replace(out);
    return true;
}

bool DocioEncoder::encode(BytePiece &piece, GError **error) {
    line_breaks(piece);
    if (!utf8_ && !convert(piece, false, error))
        return false;
    if (first_ && !mark_.empty())
        piece.bytes().insert(0, mark_);
    first_ = false;
    return true;
}

bool DocioEncoder::finish(BytePiece &tail, GError **error) {
    // An empty text is written as one empty piece, its mark alone.
    if (first_) {
        tail = BytePiece(std::string());
        if (!encode(tail, error))
            return false;
    } else {
        tail = BytePiece(std::string());
    }
    if (utf8_)
        return true;
    if (!pending_.empty() && !hz_) {
        g_set_error_literal(error, G_CONVERT_ERROR, G_CONVERT_ERROR_PARTIAL_INPUT,
                            g_dgettext("glib20", "Partial character sequence at end of input"));
        return false;
    }
    BytePiece end;
    if (!convert(end, true, error))
        return false;
    tail.bytes().append(end.data(), end.size());
    return true;
}

bool docio_encode(std::string text, const DocioFormat &format, std::string &bytes, GError **error) {
    DocioStringSource source(text);
    DocioEncoder encoder(format);
    bytes.clear();
    BytePiece piece;
    while (source.next(piece)) {
        if (!encoder.encode(piece, error))
            return false;
        bytes.append(piece.data(), piece.size());
    }
    if (!encoder.finish(piece, error))
        return false;
    bytes.append(piece.data(), piece.size());
    return true;
}

namespace {

// The bytes of a text as they are written, made by a DocioEncoder piece by piece.
class EncodedSource : public SafewriteSource {
  public:
    EncodedSource(DocioTextSource &text, const DocioFormat &format)
        : text_(text), encoder_(format) {}
    bool next(BytePiece &piece) override {
        if (ended_ || error_)
            return false;
        if (text_.next(piece))
            return encoder_.encode(piece, error_.out());
        ended_ = true;
        if (text_.failed()) {
            g_set_error_literal(error_.out(), G_FILE_ERROR, G_FILE_ERROR_NOMEM, g_strerror(ENOMEM));
            return false;
        }
        return encoder_.finish(piece, error_.out()) && piece.size() > 0;
    }
    void restart() override {
        text_.restart();
        encoder_.restart();
        ended_ = false;
        error_.clear();
    }
    bool failed() const override { return bool(error_); }
    const GError *error() const { return error_.get(); }

  private:
    DocioTextSource &text_;
    DocioEncoder encoder_;
    bool ended_ = false;
    GErrorOut error_;
};

} // namespace

bool docio_write_text(const gchar *path, DocioTextSource &text, const DocioFormat &format,
                      DocioDisk &disk, GError **error, bool without_copy) {
    g_return_val_if_fail(path != nullptr, false);
    disk = DocioDisk();
    EncodedSource bytes(text, format);
    GErrorOut copy_error;
    switch (safewrite_stream(path, bytes, &disk.error_number, copy_error.out(),
                             without_copy ? SAFEWRITE_WITHOUT_COPY : SAFEWRITE_WITH_COPY)) {
    case SAFEWRITE_SOURCE_FAILED:
        disk.error_number = 0; // the text's failure, not the system's
        g_propagate_error(error, g_error_copy(bytes.error()));
        return false;
    case SAFEWRITE_OPEN_FAILED:
        g_set_error_literal(error, DOCIO_ERROR, DOCIO_ERROR_OPEN_FAILED,
                            _("Can't open file to write"));
        return false;
    case SAFEWRITE_WRITE_FAILED:
        g_set_error_literal(error, DOCIO_ERROR, DOCIO_ERROR_WRITE_FAILED, _("Can't write file"));
        return false;
    case SAFEWRITE_COPY_FAILED:
        // TRANSLATORS: Before a file is overwritten its old text is copied aside, to be put
        // back after a crash; %s tells why that copy failed, naming the folder of the copies
        // (or the file, when its old text cannot be read).
        g_set_error(error, DOCIO_ERROR, DOCIO_ERROR_COPY_FAILED,
                    _("Can't keep a copy of the old text, so the file has not been written: %s"),
                    copy_error ? copy_error->message : g_strerror(disk.error_number));
        return false;
    case SAFEWRITE_OK:
        break;
    }
    disk.exists = stat(path, &disk.st) == 0;
    return true;
}

bool docio_save(const gchar *path, std::string text, const DocioFormat &format, DocioDisk &disk,
                GError **error) {
    DocioStringSource source(text);
    return docio_write_text(path, source, format, disk, error);
}
