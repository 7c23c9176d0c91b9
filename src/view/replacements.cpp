// SPDX-License-Identifier: GPL-2.0-or-later
// A record holds the replacement, the table of old texts, then for each occurrence the gap
// from the end of the one before it (doubled, plus one when it joins that one) and the index
// of its old text, each number in groups of seven bits: two or three bytes for most
// occurrences, where the old and the new text of their stretches took all of both.
#include "view/replacements.h"

#include "base/gptr.h"

#include <cstring>
#include <unordered_map>

namespace {

// An occurrence as the text holds it now: the characters since the one before (in its
// stretch), its own length, and the text put in its place.
struct Piece {
    gint gap;
    gint length;
    std::string_view with;
};

void put_number(std::string &out, guint64 n) {
    for (; n >= 0x80; n >>= 7)
        out.push_back(char(0x80 | (n & 0x7f)));
    out.push_back(char(n));
}

void put_bytes(std::string &out, std::string_view bytes) {
    put_number(out, bytes.size());
    out.append(bytes);
}

class RecordReader {
  public:
    explicit RecordReader(std::string_view record) : rest_(record) {}
    bool done() const { return rest_.empty(); }
    guint64 number() {
        guint64 n = 0;
        for (int shift = 0;; shift += 7) {
            const guint8 byte = guint8(rest_.front());
            rest_.remove_prefix(1);
            n |= guint64(byte & 0x7f) << shift;
            if (byte < 0x80)
                return n;
        }
    }
    std::string_view bytes() {
        const size_t n = size_t(number());
        const std::string_view bytes = rest_.substr(0, n);
        rest_.remove_prefix(n);
        return bytes;
    }

  private:
    std::string_view rest_;
};

// The occurrences of one search mostly share one old text, or a few.
class TextTable {
  public:
    guint32 add(std::string_view text) {
        if (last_ < texts_.size() && *texts_[last_] == text)
            return last_;
        auto [it, added] = index_.try_emplace(std::string(text), guint32(texts_.size()));
        if (added)
            texts_.push_back(&it->first);
        last_ = it->second;
        return last_;
    }
    void write(std::string &out) const {
        put_number(out, texts_.size());
        for (const std::string *text : texts_)
            put_bytes(out, *text);
    }

  private:
    std::unordered_map<std::string, guint32> index_;
    std::vector<const std::string *> texts_; // by index
    guint32 last_ = 0;
};

gint chars_of(std::string_view text) {
    return gint(g_utf8_strlen(text.data(), gssize(text.size())));
}

// Walking a stretch one character at a time, as g_utf8_offset_to_pointer does, took longer
// than finding its occurrences: plain ASCII is stepped over eight bytes at once.
const gchar *skip_chars(const gchar *p, gint n) {
    constexpr guint64 HIGH_BITS = 0x8080808080808080u;
    while (n > 0) {
        guint64 word = HIGH_BITS;
        if (n >= 8)
            memcpy(&word, p, sizeof word); // n characters are at least n bytes
        if (!(word & HIGH_BITS)) {
            p += 8;
            n -= 8;
        } else {
            p = g_utf8_next_char(p);
            n--;
        }
    }
    return p;
}

GtkTextIter iter_at(GtkTextBuffer *buffer, gint offset) {
    GtkTextIter iter;
    gtk_text_buffer_get_iter_at_offset(buffer, &iter, offset);
    return iter;
}

// Puts the stretch that starts at from in anew, each piece replaced by its text; taken sees
// what each piece held.
template <typename Taken>
void change_stretch(GtkTextBuffer *buffer, gint from, const std::vector<Piece> &pieces,
                    Taken &&taken) {
    gint chars = 0;
    for (const Piece &piece : pieces)
        chars += piece.gap + piece.length;
    GtkTextIter start = iter_at(buffer, from), end = iter_at(buffer, from + chars);
    GCharPtr old(gtk_text_buffer_get_slice(buffer, &start, &end, TRUE));
    std::string text;
    const gchar *p = old.get();
    for (const Piece &piece : pieces) {
        const gchar *at = skip_chars(p, piece.gap);
        const gchar *past = skip_chars(at, piece.length);
        taken(std::string_view(at, size_t(past - at)));
        text.append(p, at).append(piece.with);
        p = past;
    }
    gtk_text_buffer_delete(buffer, &start, &end);
    if (!text.empty())
        gtk_text_buffer_insert(buffer, &start, text.data(), gint(text.size()));
}

// Undoes (again false) or redoes the record's replacing, first stretch first.
void replay(GtkTextBuffer *buffer, std::string_view record, bool again) {
    RecordReader reader(record);
    const std::string_view replacement = reader.bytes();
    const gint replacement_chars = chars_of(replacement);
    std::vector<std::string_view> texts(size_t(reader.number()));
    std::vector<gint> text_chars;
    for (std::string_view &text : texts) {
        text = reader.bytes();
        text_chars.push_back(chars_of(text));
    }
    std::vector<Piece> pieces;
    // Offsets in the text as it was before the replacing; the stretches before the one being
    // changed are as they were (Undo) or replaced (Redo), shift being how far they moved.
    gint from = 0, old_end = 0, shift = 0;
    auto change = [&] {
        if (!pieces.empty())
            change_stretch(buffer, from, pieces, [](std::string_view) {});
        pieces.clear();
    };
    while (!reader.done()) {
        const guint64 code = reader.number();
        const size_t index = size_t(reader.number());
        const gint gap = gint(code >> 1), old_chars = text_chars[index];
        const bool joins = code & 1;
        if (!joins) {
            change();
            from = old_end + gap + (again ? shift : 0);
        }
        pieces.push_back({joins ? gap : 0, again ? old_chars : replacement_chars,
                          again ? replacement : texts[index]});
        old_end += gap + old_chars;
        shift += replacement_chars - old_chars;
    }
    change();
}

} // namespace

Replacements replacements_apply(GtkTextBuffer *buffer, const std::vector<ReplacementSpot> &spots,
                                std::string_view replacement, void (*between)()) {
    g_return_val_if_fail(GTK_IS_TEXT_BUFFER(buffer) && !spots.empty(), (Replacements{{}, 0, 0}));
    const gint replacement_chars = chars_of(replacement);
    TextTable table;
    std::string coded; // the occurrences' part of the record
    std::vector<Piece> pieces;
    std::vector<guint32> taken;
    gint shift = 0, old_end = 0;
    for (size_t first = 0, next = 0; first < spots.size(); first = next) {
        pieces.clear();
        taken.clear();
        for (next = first; next < spots.size() && (next == first || spots[next].joins); next++) {
            const gint gap = next == first ? 0 : spots[next].start - spots[next - 1].end;
            pieces.push_back({gap, spots[next].end - spots[next].start, replacement});
        }
        change_stretch(buffer, spots[first].start + shift, pieces,
                       [&](std::string_view old) { taken.push_back(table.add(old)); });
        for (size_t i = first; i < next; i++) {
            const guint64 gap = guint64(spots[i].start - old_end);
            put_number(coded, gap << 1 | (i > first ? 1 : 0));
            put_number(coded, taken[i - first]);
            old_end = spots[i].end;
            shift += replacement_chars - (spots[i].end - spots[i].start);
        }
        if (between)
            between();
    }
    Replacements done{{}, spots.front().start, spots.back().end + shift};
    put_bytes(done.record, replacement);
    table.write(done.record);
    done.record.append(coded);
    return done;
}

void replacements_undo(GtkTextBuffer *buffer, std::string_view record) {
    g_return_if_fail(GTK_IS_TEXT_BUFFER(buffer));
    replay(buffer, record, false);
}

void replacements_redo(GtkTextBuffer *buffer, std::string_view record) {
    g_return_if_fail(GTK_IS_TEXT_BUFFER(buffer));
    replay(buffer, record, true);
}
