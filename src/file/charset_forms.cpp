// SPDX-License-Identifier: GPL-2.0-or-later
#include "file/charset_forms.h"

#include "file/charset_forms_table.h"

#include <algorithm>

namespace {

// A form as the table writes it: its length in the top byte, its bytes below.
using Form = guint64;

gsize form_length(Form f) {
    return gsize(f >> 56);
}

Form form_of(const guchar *p, gsize n) {
    Form value = 0;
    for (gsize i = 0; i < n; i++)
        value = value << 8 | p[i];
    return Form(n) << 56 | value;
}

guint first_byte(Form f) {
    return guint(f >> (8 * (form_length(f) - 1))) & 0xFF;
}

void append_form(std::string &out, Form f) {
    for (gsize i = form_length(f); i-- > 0;)
        out += char((f >> (8 * i)) & 0xFF);
}

bool in(guint c, guint lo, guint hi) {
    return c >= lo && c <= hi;
}

// The bytes of the character at p, as the kind's bytes make it up; at most left.
template <FormsKind kind> gsize char_length(const guchar *p, gsize left) {
    const guint b = p[0];
    gsize n = 1;
    switch (kind) { // known when compiled
    case FORMS_SINGLE:
        break;
    case FORMS_ISO6937:
        n = in(b, 0xC1, 0xCF) ? 2 : 1;
        break;
    case FORMS_SJIS:
        n = in(b, 0x81, 0x9F) || in(b, 0xE0, 0xFC) ? 2 : 1;
        break;
    case FORMS_EUC_JP:
        n = b == 0x8F ? 3 : b == 0x8E || in(b, 0xA1, 0xFE) ? 2 : 1;
        break;
    case FORMS_EUC_TW:
        n = b == 0x8E ? 4 : in(b, 0xA1, 0xFE) ? 2 : 1;
        break;
    case FORMS_BIG5:
        n = in(b, 0x81, 0xFE) ? 2 : 1;
        break;
    case FORMS_GB18030:
        n = !in(b, 0x81, 0xFE) ? 1 : left > 1 && in(p[1], 0x30, 0x39) ? 4 : 2;
        break;
    }
    return std::min(n, left);
}

// Whether a byte below 0x80 stands for itself alone: in the multi-byte sets it always does.
constexpr bool ascii_plain(FormsKind kind) {
    return kind != FORMS_SINGLE && kind != FORMS_ISO6937;
}

// One form of a character: what the converter writes for it, and this form.
struct FormOf {
    Form form;
    Form written;
    bool operator<(const FormOf &o) const { return form < o.form; }
};

// A set's forms sorted for lookup, and the bytes that may begin one that is not written.
struct FamilyIndex {
    const FormsFamily *family;
    std::vector<FormOf> forms;
    bool other_lead[256] = {};
};

FamilyIndex index_family(const FormsFamily &family) {
    FamilyIndex index{&family, {}};
    for (gsize i = 0; i < family.count; i++) {
        const FormsGroup &g = family.groups[i];
        index.forms.push_back({g.written, g.written});
        for (Form other : g.others)
            if (other) {
                index.forms.push_back({other, g.written});
                index.other_lead[first_byte(other)] = true;
            }
    }
    if (family.kind == FORMS_EUC_TW)
        index.other_lead[0x8E] = true;
    std::sort(index.forms.begin(), index.forms.end());
    return index;
}

// Built once, on the first read or write in one of the sets, from any thread.
const FamilyIndex *family_named(const gchar *charset) {
    static const std::vector<FamilyIndex> indexes = [] {
        std::vector<FamilyIndex> all;
        for (const FormsFamily &family : forms_families)
            all.push_back(index_family(family));
        return all;
    }();
    if (!charset)
        return nullptr;
    for (const FamilyIndex &index : indexes)
        for (const char *const *name = index.family->names; *name; name++)
            if (g_ascii_strcasecmp(*name, charset) == 0)
                return &index;
    return nullptr;
}

// The form of the character at p (n bytes) and what the converter writes for it, when it is a
// character with several forms; *length becomes the bytes it takes.
bool look_up(const FamilyIndex &index, const guchar *p, gsize n, gsize left, FormOf *found,
             gsize *length) {
    const FormsKind kind = index.family->kind;
    // Plane 1 of EUC-TW, whose characters the converter writes in two bytes, may also be
    // written as 8E A1 and those two bytes.
    if (kind == FORMS_EUC_TW && (n == 2 || (n == 4 && p[1] == 0xA1))) {
        *found = {form_of(p, n), form_of(p + n - 2, 2)};
        *length = n;
        return true;
    }
    // A letter and the combining mark after it are read as one character.
    if (kind == FORMS_SINGLE && left > 1 && look_up(index, p, 2, 0, found, length))
        return true;
    const Form key = form_of(p, n);
    auto at = std::lower_bound(index.forms.begin(), index.forms.end(), FormOf{key, 0});
    if (at == index.forms.end() || at->form != key)
        return false;
    *found = *at;
    *length = n;
    return true;
}

// Calls fn(form, at) for each character of bytes that lead admits, at its start.
template <FormsKind kind, typename Fn>
void each_char_of(const FamilyIndex &index, const guchar *p, gsize len, const bool *lead, Fn fn) {
    gsize i = 0;
    while (i < len) {
        if (ascii_plain(kind) && p[i] < 0x80) {
            i++;
            continue;
        }
        gsize n = char_length<kind>(p + i, len - i);
        FormOf found;
        if (lead[p[i]] && look_up(index, p + i, n, len - i, &found, &n))
            fn(found, i, n);
        i += n;
    }
}

template <typename Fn>
void each_char(const FamilyIndex &index, const guchar *p, gsize len, const bool *lead, Fn fn) {
    switch (index.family->kind) {
    case FORMS_SINGLE:
        return each_char_of<FORMS_SINGLE>(index, p, len, lead, fn);
    case FORMS_ISO6937:
        return each_char_of<FORMS_ISO6937>(index, p, len, lead, fn);
    case FORMS_SJIS:
        return each_char_of<FORMS_SJIS>(index, p, len, lead, fn);
    case FORMS_EUC_JP:
        return each_char_of<FORMS_EUC_JP>(index, p, len, lead, fn);
    case FORMS_EUC_TW:
        return each_char_of<FORMS_EUC_TW>(index, p, len, lead, fn);
    case FORMS_BIG5:
        return each_char_of<FORMS_BIG5>(index, p, len, lead, fn);
    case FORMS_GB18030:
        return each_char_of<FORMS_GB18030>(index, p, len, lead, fn);
    }
}

} // namespace

// One character written in other forms: the distinct forms it had and, when more than one, the
// form of each occurrence (an index into forms).
struct FormsUse {
    Form written;
    std::vector<Form> forms;
    std::vector<guint8> order;
    bool operator<(const FormsUse &o) const { return written < o.written; }
};

struct CharsetForms {
    const FamilyIndex *index;
    std::vector<FormsUse> uses; // by written
    bool written_lead[256] = {};
};

namespace {

FormsUse *use_of(std::vector<FormsUse> &uses, Form written) {
    auto at = std::lower_bound(uses.begin(), uses.end(), FormsUse{written, {}, {}});
    return at != uses.end() && at->written == written ? &*at : nullptr;
}

// The characters found in a form not written, each once, sorted.
std::vector<FormsUse> characters_in_other_forms(const FamilyIndex &index, const guchar *p,
                                                gsize len) {
    std::vector<FormsUse> uses;
    Form last = 0; // a character met again and again is looked up once
    each_char(index, p, len, index.other_lead, [&](const FormOf &f, gsize, gsize) {
        if (f.form == f.written || f.written == last)
            return;
        last = f.written;
        auto at = std::lower_bound(uses.begin(), uses.end(), FormsUse{f.written, {}, {}});
        if (at == uses.end() || at->written != f.written)
            uses.insert(at, FormsUse{f.written, {}, {}});
    });
    return uses;
}

// The form of every occurrence of those characters, in order.
void note_occurrences(const FamilyIndex &index, const guchar *p, gsize len,
                      std::vector<FormsUse> &uses) {
    bool lead[256] = {};
    for (const FormOf &f : index.forms)
        if (use_of(uses, f.written))
            lead[first_byte(f.form)] = true;
    for (const FormsUse &use : uses)
        lead[first_byte(use.written)] = true;
    if (index.family->kind == FORMS_EUC_TW)
        lead[0x8E] = true;
    each_char(index, p, len, lead, [&](const FormOf &f, gsize, gsize) {
        FormsUse *use = use_of(uses, f.written);
        if (!use)
            return;
        auto known = std::find(use->forms.begin(), use->forms.end(), f.form);
        if (known == use->forms.end())
            known = use->forms.insert(use->forms.end(), f.form);
        use->order.push_back(guint8(known - use->forms.begin()));
    });
    // One form throughout needs no order.
    for (FormsUse &use : uses)
        if (use.forms.size() == 1)
            std::vector<guint8>().swap(use.order);
}

} // namespace

std::shared_ptr<const CharsetForms> charset_forms_find(const gchar *bytes, gsize len,
                                                       const gchar *charset) {
    const FamilyIndex *index = family_named(charset);
    if (!index || len == 0)
        return nullptr;
    const guchar *p = reinterpret_cast<const guchar *>(bytes);
    std::vector<FormsUse> uses = characters_in_other_forms(*index, p, len);
    if (uses.empty())
        return nullptr;
    note_occurrences(*index, p, len, uses);
    auto forms = std::make_shared<CharsetForms>();
    forms->index = index;
    forms->uses = std::move(uses);
    for (const FormsUse &use : forms->uses)
        forms->written_lead[first_byte(use.written)] = true;
    return forms;
}

bool charset_forms_possible(const gchar *charset) {
    return family_named(charset) != nullptr;
}

gsize charset_forms_count(const CharsetForms *forms) {
    return forms ? forms->uses.size() : 0;
}

CharsetFormsWriter::CharsetFormsWriter(const CharsetForms *forms, const gchar *charset) {
    if (forms && family_named(charset) == forms->index) {
        forms_ = forms;
        seen_.assign(forms->uses.size(), 0);
    }
}

void CharsetFormsWriter::apply(std::string &bytes) {
    if (!forms_)
        return;
    const guchar *p = reinterpret_cast<const guchar *>(bytes.data());
    std::string out;
    gsize copied = 0;
    each_char(*forms_->index, p, bytes.size(), forms_->written_lead,
              [&](const FormOf &f, gsize at, gsize n) {
                  if (f.form != f.written)
                      return;
                  auto use = std::lower_bound(forms_->uses.begin(), forms_->uses.end(),
                                              FormsUse{f.written, {}, {}});
                  if (use == forms_->uses.end() || use->written != f.written)
                      return;
                  const gsize k = seen_[gsize(use - forms_->uses.begin())]++;
                  const Form form = use->order.empty()      ? use->forms[0]
                                    : k < use->order.size() ? use->forms[use->order[k]]
                                                            : use->written;
                  if (form == f.written)
                      return;
                  // A form as long as the one written goes in its place, which needs no copy.
                  if (form_length(form) == n) {
                      for (gsize i = 0; i < n; i++)
                          bytes[at + i] = char((form >> (8 * (n - 1 - i))) & 0xFF);
                      return;
                  }
                  out.append(bytes, copied, at - copied);
                  append_form(out, form);
                  copied = at + n;
              });
    if (copied == 0)
        return;
    out.append(bytes, copied, std::string::npos);
    bytes.swap(out);
}
