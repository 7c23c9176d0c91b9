// SPDX-License-Identifier: GPL-2.0-or-later
// Typing benchmark: 100,000 characters (words, spaces, Returns) typed through the real key
// path of the main window, with the undo recorder attached and detached in alternating rounds,
// then Undo back to the start and Redo to the end; prints the ratios and the history's memory.
//   bench/run-undo-typing.sh [BUILD_DIR] [ROUNDS]
#include "app/startup.h"
#include "base/menu_items.h"
#include "base/state.h"
#include "view/undo.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <gdk/gdkkeysyms.h>
#include <iterator>
#include <malloc.h>
#include <string>
#include <vector>

namespace {

// Measures what recording edits costs by typing the same generated text into the window's buffer
// with and without the recorder. Each round empties the document, sends the text one key at a
// time, then walks the recorded history back and forth and finally clears it to see how much heap
// it held. Every step works on the one buffer behind pub->mw, so the order within a round matters:
// Undo needs the recorded typing, Redo needs the finished Undo, and the memory figures need the
// history still in place. The exit status depends on the text comparisons alone; a missed speed or
// memory goal is just printed.
constexpr size_t TEXT_CHARS = 100000;
const char *const WORDS[] = {"the",  "quick", "brown", "fox",   "jumps",   "over", "a",
                             "lazy", "dog",   "and",   "keeps", "running", "far",  "away"};

std::string make_text() {
    std::string text;
    size_t line = 0;
    for (size_t i = 0; text.size() < TEXT_CHARS; i++) {
        // With 14 words, i * 7 alone would alternate between entries 0 and 7; i / 3 shifts the
        // choice every third word, so the text starts "the lazy the dog quick dog".
        text += WORDS[(i * 7 + i / 3) % std::size(WORDS)];
        // Before the first Return rfind gives npos, and the unsigned arithmetic wraps so that line
        // is the whole size: 3 after "the".
        line = text.size() - text.rfind('\n') - 1;
        // The test follows a whole word, so a line ends at 61 to 68 characters: at most 60, a
        // space and a word of up to 7.
        text += line > 60 ? '\n' : ' ';
    }
    // The last word or separator may overshoot, so the text is cut to the exact length.
    text.resize(TEXT_CHARS);
    return text;
}

void flush() {
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
}

guint keycode_for(guint keyval) {
    GdkKeymapKey *keys = nullptr;
    gint n = 0;
    guint code = 0;
    // The first key that yields the symbol is taken; a symbol the keymap lacks gives 0.
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_default(), keyval, &keys, &n) && n > 0)
        code = keys[0].keycode;
    g_free(keys);
    return code;
}

// Key press and release as the X server would deliver them, with keycodes looked up once.
class KeySender {
  public:
    void send(char ch) {
        const guint keyval = ch == '\n' ? GDK_Return : gdk_unicode_to_keyval(guchar(ch));
        deliver(GDK_KEY_PRESS, keyval, ch);
        deliver(GDK_KEY_RELEASE, keyval, ch);
        // Handling each key's pending work before the next keeps it inside the measured time.
        flush();
    }

  private:
    guint code(guint keyval) {
        // The table is indexed by keyval, so Return (0xff0d) grows it to 65294 entries. G_MAXUINT
        // marks one not looked up yet, as 0 is a possible result.
        if (keyval >= codes_.size())
            codes_.resize(keyval + 1, G_MAXUINT);
        if (codes_[keyval] == G_MAXUINT)
            codes_[keyval] = keycode_for(keyval);
        return codes_[keyval];
    }
    void deliver(GdkEventType type, guint keyval, char ch) {
        GdkEvent *event = gdk_event_new(type);
        // gdk_event_free drops a reference to the window and frees the string, so the event must
        // own both.
        event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(pub->mw->window)));
        event->key.time = GDK_CURRENT_TIME;
        event->key.keyval = keyval;
        event->key.hardware_keycode = code(keyval);
        const gchar s[2] = {ch == '\n' ? '\r' : ch, 0};
        event->key.string = g_strdup(s);
        event->key.length = 1;
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
    std::vector<guint> codes_;
};

// Wall time, and this process's own processor time, which other load on the machine (and the
// X server's share) disturbs less.
struct Timing {
    double wall = 0;
    double cpu = 0;
};

class Stopwatch {
  public:
    Stopwatch() : wall_(std::chrono::steady_clock::now()), cpu_(std::clock()) {}
    Timing elapsed() const {
        return {std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_).count(),
                double(std::clock() - cpu_) / CLOCKS_PER_SEC};
    }

  private:
    std::chrono::steady_clock::time_point wall_;
    std::clock_t cpu_;
};

void empty_document() {
    gtk_text_buffer_set_text(pub->mw->buffer, "", -1);
    // Setting the text is itself an edit that marks the buffer modified, so the history and the
    // flag are reset after it.
    undo_clear_all(pub->mw->buffer);
    gtk_text_buffer_set_modified(pub->mw->buffer, FALSE);
    flush();
}

Timing type_all(KeySender &keys, const std::string &text) {
    empty_document();
    // The clock starts once the document is empty, leaving the clearing out of the result.
    Stopwatch watch;
    for (char ch : text)
        keys.send(ch);
    return watch.elapsed();
}

// Undo or Redo until its item turns insensitive; returns the seconds and counts the steps.
Timing walk(const char *item, void (*step)(GtkTextBuffer *), long *steps) {
    GtkWidget *widget = menu_get_item(item);
    Stopwatch watch;
    // The loop relies on each step, or the events flushed after it, updating the item's
    // sensitivity; otherwise it would not end.
    for (*steps = 0; gtk_widget_get_sensitive(widget); ++*steps) {
        step(pub->mw->buffer);
        flush();
    }
    return watch.elapsed();
}

std::string buffer_text() {
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(pub->mw->buffer, &start, &end);
    gchar *t = gtk_text_buffer_get_text(pub->mw->buffer, &start, &end, FALSE);
    std::string s = t;
    g_free(t);
    return s;
}

// Large blocks are mapped on their own and counted apart by the allocator.
size_t heap_in_use() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Wall and processor time are sorted separately, so the two medians may come from different
// rounds. An even count takes the upper middle one, index 2 of 4; the vector must not be empty.
Timing median(std::vector<Timing> v) {
    Timing m;
    std::sort(v.begin(), v.end(), [](const Timing &a, const Timing &b) { return a.wall < b.wall; });
    m.wall = v[v.size() / 2].wall;
    std::sort(v.begin(), v.end(), [](const Timing &a, const Timing &b) { return a.cpu < b.cpu; });
    m.cpu = v[v.size() / 2].cpu;
    return m;
}

void print_line(const char *what, const Timing &t, const Timing &base, const char *base_name,
                const char *goal) {
    std::printf("  %-26s %7.3f s wall %7.3f s cpu   ratio to %s %.3f wall %.3f cpu (goal %s)\n",
                what, t.wall, t.cpu, base_name, t.wall / base.wall, t.cpu / base.cpu, goal);
}

void create_window() {
    app_state_create();
    startup_create_window(); // with the defaults: the settings folder is private
    gtk_widget_grab_focus(pub->mw->view);
    // Key events need the view's GDK window, so typing waits until the view is on screen.
    while (!gtk_widget_get_mapped(pub->mw->view))
        gtk_main_iteration();
    flush();
}

} // namespace

int main(int argc, char **argv) {
    gtk_init(&argc, &argv);
    // Text that is not a number reads as 0 and becomes 1, so the medians have at least one value.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    create_window();
    const std::string text = make_text();
    KeySender keys;
    std::vector<Timing> bare, recorded, undone, redone;
    long undo_steps = 0, redo_steps = 0;
    size_t history_bytes = 0, malloc_bytes = 0;
    bool exact = true;

    for (int r = 0; r < rounds; r++) {
        // The order alternates, so that a drift in the machine's load falls on both sides.
        if (r % 2 == 0) {
            undo_set_recorder_attached(FALSE);
            bare.push_back(type_all(keys, text));
            undo_set_recorder_attached(TRUE);
        }
        recorded.push_back(type_all(keys, text));
        // Once a comparison fails, exact stays false through all later rounds.
        exact = exact && buffer_text() == text;
        undone.push_back(walk("/Edit/Undo", undo_undo, &undo_steps));
        exact = exact && buffer_text().empty();
        redone.push_back(walk("/Edit/Redo", undo_redo, &redo_steps));
        exact = exact && buffer_text() == text;

        history_bytes = undo_get_history_bytes();
        const size_t before = heap_in_use();
        undo_clear_all(pub->mw->buffer);
        // If the heap grew meanwhile, min makes the difference 0 instead of letting the unsigned
        // subtraction wrap.
        malloc_bytes = before - std::min(before, heap_in_use());
        if (r % 2 == 1) {
            undo_set_recorder_attached(FALSE);
            bare.push_back(type_all(keys, text));
            undo_set_recorder_attached(TRUE);
        }
    }

    const Timing typing = median(recorded), without = median(bare);
    // The allowance is two bytes per character and 64 per step of the last round's Undo: 1,000
    // steps would allow 200,000 + 64,000 = 264,000 bytes.
    const double allowed = 2.0 * double(text.size()) + 64.0 * double(undo_steps);
    std::printf("typed %zu characters, %d rounds, medians:\n", text.size(), rounds);
    std::printf("  %-26s %7.3f s wall %7.3f s cpu\n", "typing, recorder detached", without.wall,
                without.cpu);
    print_line("typing, recorder attached", typing, without, "detached", "<= 1.25");
    print_line("Undo to the start", median(undone), typing, "typing", "< 1");
    print_line("Redo to the end", median(redone), typing, "typing", "< 1");
    std::printf("  steps undone %ld, redone %ld\n", undo_steps, redo_steps);
    std::printf("  history memory             %8zu bytes counted, %zu bytes freed by clearing\n",
                history_bytes, malloc_bytes);
    std::printf("                             ratio to 2 x text + 64 x records: %.3f (goal <= 1)\n",
                double(std::max(history_bytes, malloc_bytes)) / allowed);
    std::printf("  texts after typing, Undo and Redo exact: %s\n", exact ? "yes" : "NO");
    return exact ? 0 : 1;
}
