// SPDX-License-Identifier: GPL-2.0-or-later
#include "view/textcopy.h"

#include "base/gptr.h"

#include <algorithm>

namespace {

// Characters fetched by one slice: small enough that an edit inside a piece is cheap to make.
constexpr gint CHUNK_CHARS = 64 * 1024;
// Characters of a slice of the whole text taken at once.
constexpr gint SLICE_CHARS = 1 << 20;

struct CopyState {
    GtkTextBuffer *buffer = nullptr; // the buffer whose handlers are connected
    bool active = false;
    std::vector<glong> pieces; // characters of each slice handed on, as edited since
    gint copied = 0;           // characters of the buffer, from its start, that the pieces hold
    std::vector<PieceEdit> edits;
    gsize edit_bytes = 0;
};

CopyState copy;

// The piece holding character offset (offset < copy.copied), and the offset of its start.
size_t piece_at(gint offset, gint *start) {
    gint at = 0;
    for (size_t i = 0; i < copy.pieces.size(); i++) {
        if (offset < at + copy.pieces[i] || i + 1 == copy.pieces.size()) {
            *start = at;
            return i;
        }
        at += gint(copy.pieces[i]);
    }
    *start = 0;
    return 0;
}

void note(PieceEdit edit) {
    copy.edit_bytes += sizeof edit + edit.inserted.size();
    copy.edits.push_back(std::move(edit));
}

// Runs before the insertion, at its place: text that goes past the copied part, such as a
// whole document being loaded, costs nothing here.
void copy_cb_insert_text(GtkTextBuffer *, GtkTextIter *location, gchar *text, gint len, gpointer) {
    if (!copy.active)
        return;
    const gint offset = gtk_text_iter_get_offset(location);
    if (offset >= copy.copied)
        return;
    const glong chars = g_utf8_strlen(text, len);
    gint start = 0;
    const size_t piece = piece_at(offset, &start);
    note({piece, offset - start, 0, std::string(text, gsize(len))});
    copy.pieces[piece] += chars;
    copy.copied += gint(chars);
}

void copy_cb_delete_range(GtkTextBuffer *, GtkTextIter *start_iter, GtkTextIter *end_iter,
                          gpointer) {
    if (!copy.active)
        return;
    gint from = gtk_text_iter_get_offset(start_iter);
    gint to = gtk_text_iter_get_offset(end_iter);
    if (from > to)
        std::swap(from, to);
    to = std::min(to, copy.copied);
    if (from >= to)
        return;
    gint at = 0;
    for (size_t i = 0; i < copy.pieces.size() && at < to; i++) {
        const gint piece_end = at + gint(copy.pieces[i]);
        const gint a = std::max(from, at), b = std::min(to, piece_end);
        if (a < b) {
            note({i, a - at, b - a, std::string()});
            copy.pieces[i] -= b - a;
        }
        at = piece_end;
    }
    copy.copied -= to - from;
}

void connect_buffer(GtkTextBuffer *buffer) {
    if (copy.buffer == buffer)
        return;
    if (copy.buffer) {
        g_signal_handlers_disconnect_by_func(copy.buffer, (gpointer)copy_cb_insert_text, nullptr);
        g_signal_handlers_disconnect_by_func(copy.buffer, (gpointer)copy_cb_delete_range, nullptr);
        g_object_remove_weak_pointer(G_OBJECT(copy.buffer), (gpointer *)&copy.buffer);
    }
    copy.buffer = buffer;
    g_object_add_weak_pointer(G_OBJECT(buffer), (gpointer *)&copy.buffer);
    g_signal_connect(buffer, "insert-text", G_CALLBACK(copy_cb_insert_text), nullptr);
    g_signal_connect(buffer, "delete-range", G_CALLBACK(copy_cb_delete_range), nullptr);
}

} // namespace

void textcopy_start(GtkTextBuffer *buffer) {
    g_return_if_fail(GTK_IS_TEXT_BUFFER(buffer));
    connect_buffer(buffer);
    textcopy_abort();
    copy.active = true;
}

bool textcopy_step(gint64 budget_us, const TextcopySink &sink) {
    g_return_val_if_fail(copy.active, true);
    const gint64 until = g_get_monotonic_time() + budget_us;
    const gint total = gtk_text_buffer_get_char_count(copy.buffer);
    while (copy.copied < total && sink.room(until)) {
        GtkTextIter start, end;
        gtk_text_buffer_get_iter_at_offset(copy.buffer, &start, copy.copied);
        gtk_text_buffer_get_iter_at_offset(copy.buffer, &end, copy.copied + CHUNK_CHARS);
        const gint fetched = gtk_text_iter_get_offset(&end) - copy.copied;
        // The slice keeps every character, so offsets in the copy are the buffer's own.
        sink.give(GCharPtr(gtk_text_buffer_get_slice(copy.buffer, &start, &end, TRUE)));
        copy.pieces.push_back(fetched);
        copy.copied += fetched;
        if (g_get_monotonic_time() >= until)
            break;
    }
    return copy.copied >= total;
}

std::vector<PieceEdit> textcopy_finish() {
    std::vector<PieceEdit> edits = std::move(copy.edits);
    textcopy_abort();
    return edits;
}

void textcopy_abort() {
    copy.pieces.clear();
    copy.edits.clear();
    copy.edit_bytes = 0;
    copy.copied = 0;
    copy.active = false;
}

bool textcopy_active() {
    return copy.active;
}

gsize textcopy_edit_bytes() {
    return copy.edit_bytes;
}

gint textcopy_copied() {
    return copy.copied;
}

void textcopy_slices(GtkTextBuffer *buffer, bool objects,
                     const std::function<bool(GCharPtr)> &take) {
    g_return_if_fail(GTK_IS_TEXT_BUFFER(buffer));
    const gint total = gtk_text_buffer_get_char_count(buffer);
    GtkTextIter start, end;
    gtk_text_buffer_get_start_iter(buffer, &start);
    for (gint at = 0; at < total; at += SLICE_CHARS) {
        gtk_text_buffer_get_iter_at_offset(buffer, &end, at + SLICE_CHARS);
        // Hidden text is taken without a look at the tags, which is also the fast way.
        GCharPtr slice(objects ? gtk_text_buffer_get_slice(buffer, &start, &end, TRUE)
                               : gtk_text_buffer_get_text(buffer, &start, &end, TRUE));
        if (!take(std::move(slice)))
            return;
        start = end;
    }
}
