// SPDX-License-Identifier: GPL-2.0-or-later
// The byte forms a file gives characters that its set can write in more than one way (CP932's
// NEC and IBM rows, a letter and a combining mark in CP1258, ...): found when the file is
// read, so that a save in the same set writes those characters as the file had them, where
// the converter would write its own form.
#pragma once

#include <glib.h>
#include <memory>
#include <string>
#include <vector>

// What a file's bytes hold of such forms; made by charset_forms_find and not changed after.
struct CharsetForms;

// The forms of len bytes read in charset: for each character they write in a form the
// converter does not write, that form. A character written in several forms keeps, occurrence
// by occurrence, the form it had. Null when the bytes hold none, and for sets that have only
// one form per character.
std::shared_ptr<const CharsetForms> charset_forms_find(const gchar *bytes, gsize len,
                                                       const gchar *charset);
// Whether charset is a set with more than one form for some character.
bool charset_forms_possible(const gchar *charset);
// How many characters have a form of their own (for tests).
gsize charset_forms_count(const CharsetForms *forms);

// Puts the forms back into what the converter wrote for a text, one save at a time: the n-th
// occurrence of a character written in several forms gets the form of its n-th occurrence in
// the file, and one past those the converter's own; a character written in one form gets that
// form everywhere, in new text too.
class CharsetFormsWriter {
  public:
    // Changes nothing unless forms were found in a set with the same converter as charset.
    CharsetFormsWriter(const CharsetForms *forms, const gchar *charset);
    bool active() const { return forms_ != nullptr; }
    // bytes: what the converter wrote for the next piece of the text, ending after a whole
    // character; rewritten in place.
    void apply(std::string &bytes);

  private:
    const CharsetForms *forms_ = nullptr;
    std::vector<gsize> seen_; // occurrences written so far, by character
};
