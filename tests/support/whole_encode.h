// SPDX-License-Identifier: GPL-2.0-or-later
// The encoding of a document's whole text in one go, as saving did it before it streamed: the
// oracle the piecewise encoder is held to, byte for byte.
#pragma once

#include "base/gptr.h"
#include "file/bom.h"
#include "file/charset.h"
#include "file/charset_forms.h"
#include "file/docio.h"
#include "file/lineend.h"

#include <cstring>
#include <string>

// The bytes, or false for a text the set cannot hold (or a set that cannot be written).
inline bool whole_encode(std::string text, const DocioFormat &format, std::string &bytes) {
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
    const std::string charset = format.charset.empty() ? get_default_charset() : format.charset;
    const std::string mark = bom_bytes(bom_for_save(format.bom, charset.c_str()));
    if (charset_names_utf8(charset.c_str())) {
        bytes = mark + text;
        return true;
    }
    gsize len = 0;
    GCharPtr out(charset_from_utf8(text.data(), text.size(), charset.c_str(), &len, nullptr));
    if (!out)
        return false;
    std::string converted(out.get(), len);
    // The file's own forms of characters its set writes in several ways, as a save keeps them.
    CharsetFormsWriter(format.forms.get(), charset.c_str()).apply(converted);
    bytes = mark + converted;
    return true;
}
