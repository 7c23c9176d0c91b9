// SPDX-License-Identifier: GPL-2.0-or-later
// Search and replace on a 50 MB document, each beside the bare toolkit loop doing the same
// work on the same buffer, in alternating runs; prints medians and their ratios.
//   bench/run-search.sh [BUILD_DIR] [RUNS]
#include "app/startup.h"
#include "app/window.h"
#include "base/gptr.h"
#include "base/menu_items.h"
#include "base/state.h"
#include "search/replace.h"
#include "search/replace_all.h"
#include "search/search.h"
#include "view/hlight.h"
#include "view/undo.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Times the program's find, highlight, replace and undo calls against plain GtkTextBuffer loops,
// all on the one buffer of the main window. Search settings travel through the shared
// search_state(), so each timed call of the program's search code sets them first. The main
// function times searches on a text that stays unchanged, then replacements with a reload before
// each, and last a second replace benchmark that also runs the main loop until it is idle. Results
// gather in pairs of vectors whose entries at the same index come from the same round.
constexpr gsize DOCUMENT_BYTES = 50u << 20;
constexpr int OCCURRENCES = 100000;
constexpr const char *WORD = "Lorem";
constexpr const char *REPLACEMENT = "Ipsum!";
constexpr const char *END_STRING = "zebra at the end";

// Lines of about 100 bytes; the first OCCURRENCES lines of every five hold WORD, and
// END_STRING closes the document.
std::string make_document() {
    const std::string plain(99, 'x');
    // 40 + 5 + 54 = 99 characters, as long as the plain line, so every line takes 100 bytes with
    // its newline.
    const std::string with_word = std::string(40, 'x') + WORD + std::string(54, 'x');
    std::string doc;
    doc.reserve(DOCUMENT_BYTES + 100);
    int placed = 0;
    for (int line = 0; doc.size() < DOCUMENT_BYTES; ++line) {
        const bool word = line % 5 == 0 && placed < OCCURRENCES;
        placed += word;
        doc += word ? with_word : plain;
        doc += '\n';
    }
    return doc + END_STRING;
}

// Counts only what work does before it returns; redrawing left to the main loop is not in the
// figure, unlike in to_idle.
double seconds(const std::function<void()> &work) {
    gint64 t0 = g_get_monotonic_time();
    work();
    return double(g_get_monotonic_time() - t0) / 1e6;
}

// Sorts its own copy, so the caller's vector stays in round order, which the ratios depend on.
// Needs at least one value; {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

GtkTextBuffer *buffer() {
    return pub->mw->buffer;
}

void start_iter(GtkTextIter *iter) {
    gtk_text_buffer_get_start_iter(buffer(), iter);
}

void load(const std::string &doc) {
    gtk_text_buffer_set_text(buffer(), doc.data(), gint(doc.size()));
    // Cleared after the text goes in, so that whatever the loading records does not stay in the
    // history.
    undo_clear_all(buffer());
}

void use_search(const char *search, gint match_case) {
    search_state().search_string.reset(g_strdup(search));
    search_state().replace_string.reset(g_strdup(REPLACEMENT));
    search_state().match_case = match_case;
}

void bare_find() {
    GtkTextIter iter, ms, me;
    start_iter(&iter);
    if (!gtk_text_iter_forward_search(&iter, END_STRING, GTK_TEXT_SEARCH_VISIBLE_ONLY, &ms, &me,
                                      nullptr))
        abort();
}

// The cursor goes back to the start before each search, so that a round does not depend on where
// the one before left it.
void find_next(const char *search, gint match_case) {
    use_search(search, match_case);
    GtkTextIter iter;
    start_iter(&iter);
    gtk_text_buffer_place_cursor(buffer(), &iter);
    if (!document_search_real(pub->mw->view, SEARCH_NEXT))
        abort();
}

void bare_highlight() {
    GtkTextIter iter, end, ms, me;
    gtk_text_buffer_get_bounds(buffer(), &iter, &end);
    // Old marks go first, so that each round applies them all anew. Tagging changes no characters,
    // so the iterators stay valid through the loop.
    gtk_text_buffer_remove_all_tags(buffer(), &iter, &end);
    while (gtk_text_iter_forward_search(&iter, WORD, GTK_TEXT_SEARCH_VISIBLE_ONLY, &ms, &me,
                                        nullptr)) {
        gtk_text_buffer_apply_tag_by_name(buffer(), "searched", &ms, &me);
        iter = me;
    }
}

void highlight(gint match_case) {
    use_search(WORD, match_case);
    highlight_all_matches(buffer(), WORD);
}

void bare_replace() {
    GtkTextIter iter, ms, me;
    start_iter(&iter);
    while (gtk_text_iter_forward_search(&iter, WORD, GTK_TEXT_SEARCH_VISIBLE_ONLY, &ms, &me,
                                        nullptr)) {
        // Deleting leaves ms where the word was, and inserting moves it past the new text: from
        // column 40 to 46 here. The search must go on from ms, because the edits invalidate the
        // old iter.
        gtk_text_buffer_delete(buffer(), &ms, &me);
        gtk_text_buffer_insert(buffer(), &ms, REPLACEMENT, -1);
        iter = ms;
    }
}

gint replace_all(gint match_case) {
    use_search(WORD, match_case);
    gint n = replace_all_occurrences(buffer());
    undo_set_sequency(FALSE);
    return n;
}

// Both vectors must grow together, one entry each per round, as report divides them index by
// index.
struct Pair {
    explicit Pair(const char *w) : what(w) {}
    const char *what;
    std::vector<double> ours, bare;
};

// Takes the median of the per-round ratios, not the ratio of the medians: 10, 30, 20 against 10,
// 10, 40 gives ratios 1, 3, 0.5 and so 1, where the medians would give 20 / 10 = 2.
void report(const Pair &p) {
    std::vector<double> ratios;
    for (size_t i = 0; i < p.ours.size(); ++i)
        ratios.push_back(p.ours[i] / p.bare[i]);
    printf("%-44s vellit %8.1f ms  bare %8.1f ms  ratio %.3f\n", p.what, median(p.ours) * 1e3,
           median(p.bare) * 1e3, median(ratios));
}

// Replace All of 200,000 occurrences in 20 MB, one on each line, beside the bare loop, each
// timed from its start until the main loop has nothing left to do: the view's laying out of
// the changed lines is part of the work.
constexpr int IDLE_OCCURRENCES = 200000;

std::string make_replace_document() {
    const std::string line = std::string(40, 'x') + WORD + std::string(54, 'x') + "\n";
    std::string doc;
    doc.reserve(line.size() * IDLE_OCCURRENCES);
    for (int i = 0; i < IDLE_OCCURRENCES; ++i)
        doc += line;
    return doc;
}

// Iterates only while something is pending, so it never blocks; a timer that is not yet due does
// not hold it up.
void settle() {
    while (gtk_events_pending())
        gtk_main_iteration();
}

void load_shown(const std::string &doc) {
    load(doc);
    GtkTextIter start;
    start_iter(&start);
    gtk_text_buffer_place_cursor(buffer(), &start);
    // Finishes the layout and drawing of the loaded text here, so that they are not charged to the
    // work timed next.
    settle();
}

gint replace_all_at_once() {
    use_search(WORD, 1);
    const gint n = replace_all_occurrences(buffer(), pub->mw->view);
    // The call is a toggle, so the state is checked first.
    if (!hlight_check_searched())
        hlight_toggle_searched(buffer());
    undo_set_sequency(FALSE);
    return n;
}

std::string whole_text() {
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer(), &start, &end);
    GCharPtr text(gtk_text_buffer_get_text(buffer(), &start, &end, TRUE));
    return text.get();
}

void print_range(const std::vector<double> &ratios) {
    printf("%-44s ratios %.3f-%.3f\n", "", *std::min_element(ratios.begin(), ratios.end()),
           *std::max_element(ratios.begin(), ratios.end()));
}

// When the view first drew its text since it was reset: the lines it shows were laid out.
gint64 first_drawn = 0;

// Runs ahead of the view's own expose handler, so the time noted is that of the drawing's start.
// Returning FALSE lets that handler go on to draw.
gboolean note_drawn(GtkWidget *view, GdkEventExpose *event, gpointer) {
    if (!first_drawn &&
        event->window == gtk_text_view_get_window(GTK_TEXT_VIEW(view), GTK_TEXT_WINDOW_TEXT))
        first_drawn = g_get_monotonic_time();
    return FALSE;
}

// Seconds from the start of work until the main loop is idle, and in *drawn until the view
// first drew the changed text.
double to_idle(const std::function<void()> &work, double *drawn) {
    first_drawn = 0;
    const gint64 t0 = g_get_monotonic_time();
    work();
    settle();
    // If the text window got no expose event, this end time also serves as the drawn time.
    const gint64 t1 = g_get_monotonic_time();
    *drawn = double((first_drawn ? first_drawn : t1) - t0) / 1e6;
    return double(t1 - t0) / 1e6;
}

// Its Undo and Redo change the same lines as the bare loop does: each is set beside the bare
// loop of its round.
void bench_replace_to_idle(int runs) {
    const std::string doc = make_replace_document();
    g_signal_connect(pub->mw->view, "expose-event", G_CALLBACK(note_drawn), nullptr);
    Pair p{"Replace all 200,000 in 20 MB, to idle"}, drawn{"the same, to the changed text drawn"};
    Pair undo{"its Undo, to idle (beside the bare loop)"}, redo{"its Redo, to idle"};
    std::vector<double> ratios;
    gsize history = 0;
    bool restores = true;
    double shown = 0;
    for (int r = 0; r < runs; ++r) {
        load_shown(doc);
        p.bare.push_back(to_idle(bare_replace, &shown));
        drawn.bare.push_back(shown);
        undo.bare.push_back(p.bare.back());
        redo.bare.push_back(p.bare.back());
        // The bare loop has used up every occurrence, so the text is loaded again.
        load_shown(doc);
        gint n = 0;
        p.ours.push_back(to_idle([&] { n = replace_all_at_once(); }, &shown));
        drawn.ours.push_back(shown);
        if (n != IDLE_OCCURRENCES)
            abort();
        ratios.push_back(p.ours.back() / p.bare.back());
        // Read before the Undo and Redo below can change the history; the last round's figure is
        // the one printed.
        history = undo_get_history_bytes();
        // The full text is compared in the first round only, outside the timed spans; later rounds
        // leave this empty and skip both comparisons.
        const std::string replaced = r == 0 ? whole_text() : std::string();
        undo.ours.push_back(to_idle([] { undo_undo(buffer()); }, &shown));
        restores = restores && (r > 0 || whole_text() == doc);
        redo.ours.push_back(to_idle([] { undo_redo(buffer()); }, &shown));
        restores = restores && (r > 0 || whole_text() == replaced);
    }
    report(p);
    print_range(ratios);
    report(drawn);
    report(undo);
    report(redo);
    printf("%-44s %.1f MB\n", "undo history after it", double(history) / (1 << 20));
    if (!restores)
        printf("note: Undo or Redo did not give back the text\n");
}

} // namespace

int main(int argc, char **argv) {
    gtk_init(&argc, &argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    app_state_create();
    pub->mw = create_main_window();
    gtk_widget_show_all(pub->mw->window);
    startup_attach_features();
    // Lets the window's start-up work finish before anything is timed.
    while (gtk_events_pending())
        gtk_main_iteration();

    const std::string doc = make_document();
    load(doc);
    const gint chars = gtk_text_buffer_get_char_count(buffer());
    highlight(1); // arms the marks, so that Find Next only searches
    Pair exact{"Find Next, exact, string at the end"}, folded{"Find Next, case-insensitive"};
    Pair mark_exact{"highlight all 100,000, exact"}, mark_folded{"highlight all, case-insensitive"};
    for (int r = 0; r < runs; ++r) {
        // One bare run serves as the baseline of both the exact and the case-insensitive search;
        // the marks below do likewise.
        const double bare = seconds(bare_find);
        exact.bare.push_back(bare);
        folded.bare.push_back(bare);
        exact.ours.push_back(seconds([] { find_next(END_STRING, 1); }));
        // The capitals match the lower-case closing line only if case is ignored, so a search that
        // did not fold would abort.
        folded.ours.push_back(seconds([] { find_next("ZEBRA AT THE END", 0); }));
        const double bare_marks = seconds(bare_highlight);
        mark_exact.bare.push_back(bare_marks);
        mark_folded.bare.push_back(bare_marks);
        mark_exact.ours.push_back(seconds([] { highlight(1); }));
        mark_folded.ours.push_back(seconds([] { highlight(0); }));
    }

    Pair replace{"Replace all 100,000, exact"}, undo{"its Undo (beside the Replace all)"};
    bool undo_restores = true;
    for (int r = 0; r < runs; ++r) {
        load(doc);
        replace.bare.push_back(seconds(bare_replace));
        load(doc);
        gint n = 0;
        replace.ours.push_back(seconds([&] { n = replace_all(1); }));
        if (n != OCCURRENCES)
            abort();
        // There is no bare undo, so the baseline is the replacement just timed.
        undo.bare.push_back(replace.ours.back());
        undo.ours.push_back(seconds([] { undo_undo(buffer()); }));
        // Each replacement adds one character, five becoming six, so with none undone the count
        // would be 100,000 too high.
        undo_restores = undo_restores && gtk_text_buffer_get_char_count(buffer()) == chars;
    }

    printf("document %.1f MB, %d lines, %d runs; medians\n", double(doc.size()) / (1 << 20),
           gtk_text_buffer_get_line_count(buffer()), runs);
    for (const Pair *p : {&exact, &folded, &mark_exact, &mark_folded, &replace, &undo})
        report(*p);
    if (!undo_restores)
        printf("note: Undo did not restore the document\n");
    // Comes last because it loads another document: the line count printed above is read from the
    // buffer.
    bench_replace_to_idle(runs);
    return 0;
}
