// SPDX-License-Identifier: GPL-2.0-or-later
// The change recorder and the undo and redo histories of the one buffer.
#include "view/undo.h"

#include "base/gptr.h"
#include "view/cursor.h"
#include "view/keyval.h"
#include "view/user_action.h"

#include <gdk/gdkkeysyms.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The text of an UNDO_REPLACE record is a record of view/replacements; its start is where the
// first occurrence was, its end where the last replacement ends.
enum UndoKind : guint8 { UNDO_INSERT = 0, UNDO_BACKSPACE = 1, UNDO_DELETE = 2, UNDO_REPLACE = 3 };

// Keyvals above this one are not characters that a typed run may hold.
constexpr guint LAST_CHARACTER_KEYVAL = 0xEFFF;
constexpr gdouble UNDO_SCROLL_MARGIN = 0.05;

struct UndoRecord {
    gint32 start;
    gint32 end;
    guint32 bytes; // length of its text, which lies at the tail of its stack's text store
    UndoKind kind;
    bool sequency; // undone and redone together with the record that follows it
};

// Records are only ever taken from the newest end, so each stack keeps the texts of its
// records end to end in one string: no allocation per record.
class RecordStack {
  public:
    bool empty() const { return records_.empty(); }
    gsize size() const { return records_.size(); }
    UndoRecord &top() { return records_.back(); }
    std::string_view top_text() const {
        return std::string_view(texts_).substr(texts_.size() - records_.back().bytes);
    }
    void push(const UndoRecord &record, std::string_view text) {
        records_.push_back(record);
        records_.back().bytes = guint32(text.size());
        texts_.append(text);
    }
    // An emptied stack gives its memory back: after Redo to the end the redo stack is empty.
    void pop() {
        texts_.resize(texts_.size() - records_.back().bytes);
        records_.pop_back();
        if (records_.empty())
            clear();
    }
    // Moves the newest record onto another stack.
    void move_top_to(RecordStack &other) {
        other.push(top(), top_text());
        pop();
    }
    void clear() {
        std::vector<UndoRecord>().swap(records_);
        std::string().swap(texts_);
    }
    gsize heap_bytes() const {
        return records_.capacity() * sizeof(UndoRecord) + texts_.capacity();
    }

  private:
    std::vector<UndoRecord> records_;
    std::string texts_;
};

struct UndoState {
    RecordStack undo_list;
    RecordStack redo_list;
    UndoKind run_kind = UNDO_INSERT;
    gint32 run_start = 0;
    gint32 run_end = 0;
    // Characters of the open run in the order they were recorded (a BackSpace run is
    // reversed when it is closed); empty when no run is open.
    std::string run_text;
    guint prev_keyval = 0;
    // Records in undo_list when the buffer last matched its file; -1 once that state has
    // been dropped from the history.
    gint64 modified_step = 0;
    bool sequency_reserve = false;
    GtkWidget *undo_item = nullptr;
    GtkWidget *redo_item = nullptr;
    GtkTextBuffer *buffer = nullptr;
    GtkWidget *view = nullptr; // scrolled to the cursor after an undo or redo
    gulong handlers[4] = {0, 0, 0, 0};
    bool attached = false;
};
UndoState undo;

bool run_open() {
    return !undo.run_text.empty();
}

// The history's position: its records plus the open run, which is a record not yet closed.
gint64 history_length() {
    return gint64(undo.undo_list.size()) + (run_open() ? 1 : 0);
}

void set_item_sensitive(GtkWidget *item, gboolean sensitive) {
    if (item)
        gtk_widget_set_sensitive(item, sensitive);
}

void update_items() {
    set_item_sensitive(undo.undo_item, !undo.undo_list.empty() || run_open());
    set_item_sensitive(undo.redo_item, !undo.redo_list.empty());
}

void append_record(UndoKind kind, gint32 start, gint32 end, std::string_view text) {
    undo.undo_list.push({start, end, 0, kind, undo.sequency_reserve}, text);
    undo.sequency_reserve = false;
}

void flush_run() {
    if (!run_open())
        return;
    if (undo.run_kind == UNDO_BACKSPACE) {
        GCharPtr text(g_utf8_strreverse(undo.run_text.data(), gssize(undo.run_text.size())));
        append_record(undo.run_kind, undo.run_start, undo.run_end, text.get());
    } else {
        append_record(undo.run_kind, undo.run_start, undo.run_end, undo.run_text);
    }
    undo.run_text.clear();
}

// A new change drops the redo half; if the saved state was in it, no step matches the file.
// Runs before the change is added to the history.
void forget_redo() {
    if (undo.redo_list.empty())
        return;
    if (gint64(undo.undo_list.size()) < undo.modified_step)
        undo.modified_step = -1;
    undo.redo_list.clear();
}

bool run_merges(UndoKind kind, gint32 start, gint32 end, guint keyval) {
    switch (keyval) {
    case GDK_BackSpace:
        return undo.run_start == end;
    case GDK_Delete:
        return undo.run_start == start;
    default:
        break;
    }
    // The end of a deletion run counts the characters deleted; it is no place in the text.
    // A typed key deletes only a selection it replaces, which never continues a deletion.
    if (kind != UNDO_INSERT)
        return false;
    switch (keyval) {
    case ' ':
    case GDK_Tab:
        return undo.run_end == start;
    default:
        return undo.run_end == start && keyval != 0 && keyval <= LAST_CHARACTER_KEYVAL &&
               undo.prev_keyval != GDK_Tab && undo.prev_keyval != GDK_Return &&
               undo.prev_keyval != ' ';
    }
}

bool opens_run(guint keyval) {
    return keyval <= LAST_CHARACTER_KEYVAL || keyval == GDK_BackSpace || keyval == GDK_Tab ||
           keyval == GDK_Delete;
}

void extend_run(UndoKind kind, std::string_view text) {
    undo.run_text.append(text);
    if (kind == UNDO_BACKSPACE)
        undo.run_start--;
    else
        undo.run_end++;
}

void open_run(UndoKind kind, gint32 start, gint32 end, std::string_view text) {
    undo.run_kind = kind;
    undo.run_start = start;
    undo.run_end = end;
    undo.run_text.assign(text);
}

void after_change(guint keyval) {
    undo.prev_keyval = keyval;
    update_items();
}

void record_change(UndoKind kind, gint32 start, gint32 end, std::string_view text) {
    const guint keyval = get_current_keyval();
    // A replacing is never typed, whatever its length.
    const bool one_char = kind != UNDO_REPLACE && end - start == 1;
    forget_redo();
    if (run_open()) {
        if (one_char && kind == undo.run_kind && run_merges(kind, start, end, keyval)) {
            extend_run(kind, text);
            after_change(keyval);
            return;
        }
        flush_run();
    }
    if (keyval != 0) {
        if (one_char && opens_run(keyval))
            open_run(kind, start, end, text);
        else
            append_record(kind, start, end, text);
    } else {
        // A change without a key of its own belongs to the keystroke just before it.
        if (undo.prev_keyval != 0)
            undo_set_sequency(TRUE);
        append_record(kind, start, end, text);
    }
    after_change(keyval);
    clear_current_keyval();
}

void undo_cb_insert_text(GtkTextBuffer *, GtkTextIter *location, gchar *text, gint len, gpointer) {
    const gint32 end = gtk_text_iter_get_offset(location);
    const gint32 start = end - gint32(g_utf8_strlen(text, len));
    record_change(UNDO_INSERT, start, end, std::string_view(text, gsize(len)));
}

void undo_cb_delete_range(GtkTextBuffer *buffer, GtkTextIter *start, GtkTextIter *end, gpointer) {
    // A slice keeps one character per offset, so the record's text matches its length.
    GCharPtr text(gtk_text_buffer_get_slice(buffer, start, end, TRUE));
    const UndoKind kind = get_current_keyval() == GDK_BackSpace ? UNDO_BACKSPACE : UNDO_DELETE;
    record_change(kind, gtk_text_iter_get_offset(start), gtk_text_iter_get_offset(end), text.get());
}

void block_recorder(GtkTextBuffer *buffer, gboolean block) {
    for (int i = 0; i < 2; i++) {
        if (block)
            g_signal_handler_block(buffer, undo.handlers[i]);
        else
            g_signal_handler_unblock(buffer, undo.handlers[i]);
    }
}

void undo_cb_begin_user_action(GtkTextBuffer *buffer, gpointer) {
    block_recorder(buffer, FALSE);
}

void undo_cb_end_user_action(GtkTextBuffer *buffer, gpointer) {
    block_recorder(buffer, TRUE);
}

void connect_recorder(GtkTextBuffer *buffer) {
    undo.handlers[0] =
        g_signal_connect_after(buffer, "insert-text", G_CALLBACK(undo_cb_insert_text), nullptr);
    undo.handlers[1] =
        g_signal_connect(buffer, "delete-range", G_CALLBACK(undo_cb_delete_range), nullptr);
    undo.handlers[2] = g_signal_connect_after(buffer, "begin-user-action",
                                              G_CALLBACK(undo_cb_begin_user_action), nullptr);
    undo.handlers[3] =
        g_signal_connect(buffer, "end-user-action", G_CALLBACK(undo_cb_end_user_action), nullptr);
    block_recorder(buffer, TRUE);
    undo.attached = true;
}

// A finalized buffer (null here) took its handlers with it.
void disconnect_recorder(GtkTextBuffer *buffer) {
    for (gulong &id : undo.handlers) {
        if (buffer)
            g_signal_handler_disconnect(buffer, id);
        id = 0;
    }
    undo.attached = false;
}

// Points *at to object, and becomes null when the object is finalized.
template <typename T> void watch(T **at, T *object) {
    if (*at)
        g_object_remove_weak_pointer(G_OBJECT(*at), reinterpret_cast<gpointer *>(at));
    *at = object;
    g_object_add_weak_pointer(G_OBJECT(object), reinterpret_cast<gpointer *>(at));
}

GtkTextIter iter_at(GtkTextBuffer *buffer, gint32 offset) {
    GtkTextIter iter;
    gtk_text_buffer_get_iter_at_offset(buffer, &iter, offset);
    return iter;
}

// Undoes the record's change, or with again does it again. The iterator ends past an
// insertion, where a removed text was, or at the start of the replacing undone and the end of
// the one redone.
GtkTextIter apply_record(GtkTextBuffer *buffer, const UndoRecord &record, std::string_view text,
                         bool again) {
    if (record.kind == UNDO_REPLACE) {
        if (again)
            replacements_redo(buffer, text);
        else
            replacements_undo(buffer, text);
        return iter_at(buffer, again ? record.end : record.start);
    }
    const bool insert = (record.kind == UNDO_INSERT) == again;
    GtkTextIter start = iter_at(buffer, record.start);
    if (insert) {
        gtk_text_buffer_insert(buffer, &start, text.data(), gint(text.size()));
    } else {
        GtkTextIter end = iter_at(buffer, record.end);
        gtk_text_buffer_delete(buffer, &start, &end);
    }
    return start;
}

void place_cursor(GtkTextBuffer *buffer, GtkTextIter *iter) {
    gtk_text_buffer_place_cursor(buffer, iter);
    if (undo.view && gtk_text_view_get_buffer(GTK_TEXT_VIEW(undo.view)) == buffer)
        scroll_to_cursor(undo.view, UNDO_SCROLL_MARGIN);
}

void undo_check_modified_step(GtkTextBuffer *buffer) {
    const gboolean differs = history_length() != undo.modified_step;
    if (gtk_text_buffer_get_modified(buffer) != differs)
        gtk_text_buffer_set_modified(buffer, differs);
}

} // namespace

void undo_init(GtkWidget *view, GtkWidget *undo_item, GtkWidget *redo_item) {
    g_return_if_fail(GTK_IS_TEXT_VIEW(view));
    undo.undo_item = undo_item;
    undo.redo_item = redo_item;
    // The handlers leave the buffer they were connected to before the view's takes its place.
    if (undo.attached)
        disconnect_recorder(undo.buffer);
    watch(&undo.buffer, gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)));
    watch(&undo.view, view);
    connect_recorder(undo.buffer);
    undo_clear_all(undo.buffer);
}

void undo_clear_all(GtkTextBuffer *) {
    undo.undo_list.clear();
    undo.redo_list.clear();
    std::string().swap(undo.run_text);
    undo.modified_step = 0;
    undo.prev_keyval = 0;
    update_items();
}

void undo_reset_modified_step(GtkTextBuffer *) {
    flush_run();
    undo.modified_step = gint64(undo.undo_list.size());
}

void undo_forget_saved_step() {
    undo.modified_step = -1;
}

void undo_set_sequency(gboolean seq) {
    if (!undo.undo_list.empty())
        undo.undo_list.top().sequency = seq;
}

void undo_end_typing() {
    flush_run();
    undo.prev_keyval = 0;
}

void undo_set_sequency_reserve() {
    undo.sequency_reserve = true;
}

void undo_undo(GtkTextBuffer *buffer) {
    g_return_if_fail(GTK_IS_TEXT_BUFFER(buffer));
    while (undo_undo_real(buffer)) {
    }
}

void undo_redo(GtkTextBuffer *buffer) {
    g_return_if_fail(GTK_IS_TEXT_BUFFER(buffer));
    while (undo_redo_real(buffer)) {
    }
}

gint undo_undo_real(GtkTextBuffer *buffer) {
    g_return_val_if_fail(GTK_IS_TEXT_BUFFER(buffer), 0);
    flush_run();
    if (!undo.undo_list.empty()) {
        const UndoRecord record = undo.undo_list.top();
        GtkTextIter iter = apply_record(buffer, record, undo.undo_list.top_text(), false);
        undo.undo_list.move_top_to(undo.redo_list);
        // The change before this one was not typed just before the next change.
        undo.prev_keyval = 0;
        if (!undo.undo_list.empty() && undo.undo_list.top().sequency)
            return 1;
        update_items();
        if (record.kind == UNDO_DELETE)
            iter = iter_at(buffer, record.start);
        place_cursor(buffer, &iter);
    }
    undo_check_modified_step(buffer);
    return 0;
}

gint undo_redo_real(GtkTextBuffer *buffer) {
    g_return_val_if_fail(GTK_IS_TEXT_BUFFER(buffer), 0);
    if (!undo.redo_list.empty()) {
        const UndoRecord record = undo.redo_list.top();
        GtkTextIter iter = apply_record(buffer, record, undo.redo_list.top_text(), true);
        undo.redo_list.move_top_to(undo.undo_list);
        undo.prev_keyval = 0;
        // A group left open at the newest record ends here, with the cursor placed.
        if (record.sequency && !undo.redo_list.empty())
            return 1;
        update_items();
        place_cursor(buffer, &iter);
    }
    undo_check_modified_step(buffer);
    return 0;
}

void undo_replace_spots(GtkTextBuffer *buffer, const std::vector<ReplacementSpot> &spots,
                        std::string_view replacement, void (*between)()) {
    g_return_if_fail(GTK_IS_TEXT_BUFFER(buffer));
    if (spots.empty())
        return;
    UserAction action(buffer);
    const bool recording = undo.attached && buffer == undo.buffer;
    // Its changes are told to the history as one; the recorder would keep their texts.
    if (recording)
        block_recorder(buffer, TRUE);
    const Replacements done = replacements_apply(buffer, spots, replacement, between);
    if (!recording)
        return;
    block_recorder(buffer, FALSE);
    record_change(UNDO_REPLACE, done.first, done.last_end, done.record);
    // A Replace All is no keystroke: a keyless change after it is a step of its own.
    undo.prev_keyval = 0;
}

void undo_set_recorder_attached(gboolean attached) {
    g_return_if_fail(undo.buffer != nullptr);
    if (attached && !undo.attached)
        connect_recorder(undo.buffer);
    else if (!attached && undo.attached)
        disconnect_recorder(undo.buffer);
}

gsize undo_get_history_bytes() {
    return undo.undo_list.heap_bytes() + undo.redo_list.heap_bytes() + undo.run_text.capacity();
}
