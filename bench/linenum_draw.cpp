// SPDX-License-Identifier: GPL-2.0-or-later
// The cost of drawing the line-number margin of one screen, for a short and for a very long
// document, beside a bare text view whose left border window the toolkit alone paints.
//   tests/support/xvfb-run.sh build/bench/bench_linenum_draw
#include "app/window.h"
#include "base/state.h"
#include "ratio_reporter.h"
#include "view/linenum.h"

#include <gtk/gtk.h>
#include <string>

namespace {

// Set on the bare view alone; a left border window of zero size would not exist, and there would
// be nothing to invalidate.
constexpr gint MARGIN_WIDTH = 60;

GtkWidget *bare_view = nullptr;

std::string numbered_text(int lines) {
    std::string text;
    text.reserve(size_t(lines) * 12);
    for (int i = 1; i <= lines; ++i)
        text += "line " + std::to_string(i) + "\n";
    return text;
}

// Marks the whole left window dirty and paints it at once, rather than leaving the redraw to the
// main loop, so one call is one full repaint. The view must already have a left window.
void process_left_window(GtkWidget *view) {
    GdkWindow *left = gtk_text_view_get_window(GTK_TEXT_VIEW(view), GTK_TEXT_WINDOW_LEFT);
    gdk_window_invalidate_rect(left, nullptr, FALSE);
    gdk_window_process_updates(left, FALSE);
    gdk_flush(); // the X server has drawn it, too
}

// Line validation runs in idle handlers and painting can queue more work, so draining and painting
// alternate for a fixed 20 rounds before timing starts.
void settle(GtkWidget *view) {
    for (int i = 0; i < 20; ++i) {
        while (gtk_events_pending())
            gtk_main_iteration_do(FALSE);
        process_left_window(view);
    }
}

// The view shows the given line (0-based) at its top.
void load(GtkWidget *view, int lines, int top_line) {
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    std::string text = numbered_text(lines);
    gtk_text_buffer_set_text(buffer, text.c_str(), gint(text.size()));
    GtkTextIter iter;
    gtk_text_buffer_get_iter_at_line(buffer, &iter, top_line);
    gtk_text_buffer_place_cursor(buffer, &iter);
    // With alignment on and 0.0 as the vertical one, the line goes to the top edge, as far as the
    // text below it allows.
    gtk_text_view_scroll_to_iter(GTK_TEXT_VIEW(view), &iter, 0.0, TRUE, 0.0, 0.0);
    settle(view);
}

// Loading stays outside the timed loop, so the size of the text counts only through what a repaint
// costs.
void BM_Margin(benchmark::State &state) {
    GtkWidget *view = pub->mw->view;
    load(view, int(state.range(0)), int(state.range(1)));
    for (auto _ : state)
        process_left_window(view);
}

void BM_BareLeftWindow(benchmark::State &state) {
    load(bare_view, int(state.range(0)), 0);
    for (auto _ : state)
        process_left_window(bare_view);
}

void create_windows() {
    app_state_create();
    pub->mw = create_main_window();
    gtk_window_set_default_size(GTK_WINDOW(pub->mw->window), 600, 400);
    gtk_widget_show_all(pub->mw->window);
    show_line_numbers(pub->mw->view, TRUE);

    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 600, 400);
    GtkWidget *sw = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_container_add(GTK_CONTAINER(window), sw);
    bare_view = gtk_text_view_new();
    gtk_text_view_set_border_window_size(GTK_TEXT_VIEW(bare_view), GTK_TEXT_WINDOW_LEFT,
                                         MARGIN_WIDTH);
    gtk_container_add(GTK_CONTAINER(sw), bare_view);
    gtk_widget_show_all(window);
}

} // namespace

// The arguments are line count and top line. They become part of the run's name, as in
// "BM_Margin/1000000/500000", which the pairs in main must match exactly, or that ratio is left
// out.
BENCHMARK(BM_Margin)->Args({10, 0})->Args({1000000, 0})->Args({1000000, 500000});
BENCHMARK(BM_BareLeftWindow)->Args({10, 0});

int main(int argc, char **argv) {
    gtk_init(&argc, &argv);
    benchmark::Initialize(&argc, argv);
    // Must come before the runs, which use both views.
    create_windows();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios({{"BM_Margin/1000000/0", "BM_Margin/10/0"},
                           {"BM_Margin/1000000/500000", "BM_Margin/10/0"},
                           {"BM_Margin/10/0", "BM_BareLeftWindow/10/0"}});
    benchmark::Shutdown();
    return 0;
}
