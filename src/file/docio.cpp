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
#include "file/parts.h"
#include "file/readall.h"
#include "file/safewrite.h"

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
        const gchar *wide = charset_check_unmarked_utf16(bytes.data(), bytes.size());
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

bool docio_encode(std::string text, const DocioFormat &format, std::string &bytes, GError **error) {
    if (!format.kept_lineends && text.find('\r') != std::string::npos) {
        convert_line_ending_to_lf(&text[0]);
        text.resize(strlen(text.c_str()));
    }
    if (!format.kept_lineends &&
        (format.lineend == LINEEND_CR || format.lineend == LINEEND_CR_LF)) {
        gchar *converted = g_strndup(text.data(), text.size());
        convert_line_ending(&converted, format.lineend);
        GCharPtr owned(converted);
        text.assign(converted);
    }
    std::string charset = format.charset.empty() ? get_default_charset() : format.charset;
    const std::string mark = bom_bytes(bom_for_save(format.bom, charset.c_str()));
    if (charset_names_utf8(charset.c_str())) {
        if (!mark.empty())
            text.insert(0, mark);
        bytes = std::move(text);
        return true;
    }
    GErrorOut convert_error;
    gsize len = 0;
    if (GCharPtr out = convert(text, charset.c_str(), "UTF-8", len, convert_error.out())) {
        take(text, out, len);
        CharsetFormsWriter(format.forms.get(), charset.c_str()).apply(text);
        if (!mark.empty())
            text.insert(0, mark);
        bytes = std::move(text);
        return true;
    }
    if (g_error_matches(convert_error.get(), G_CONVERT_ERROR, G_CONVERT_ERROR_ILLEGAL_SEQUENCE))
        // TRANSLATORS: Saving failed because the text has characters that the chosen
        // character set cannot hold; %s is the set's name, such as ISO-8859-1.
        g_set_error(error, G_CONVERT_ERROR, G_CONVERT_ERROR_ILLEGAL_SEQUENCE,
                    _("Can't convert codeset to '%s'"), charset.c_str());
    else
        g_propagate_error(error, g_error_copy(convert_error.get()));
    return false;
}

bool docio_write_file(const gchar *path, const std::string &bytes, DocioDisk &disk, GError **error,
                      bool without_copy) {
    g_return_val_if_fail(path != nullptr, false);
    disk = DocioDisk();
    GErrorOut copy_error;
    switch (safewrite_file(path, bytes.data(), bytes.size(), &disk.error_number, copy_error.out(),
                           without_copy ? SAFEWRITE_WITHOUT_COPY : SAFEWRITE_WITH_COPY)) {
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
    disk = DocioDisk();
    std::string bytes;
    if (!docio_encode(std::move(text), format, bytes, error))
        return false;
    return docio_write_file(path, bytes, disk, error);
}
