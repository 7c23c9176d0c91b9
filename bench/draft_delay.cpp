// SPDX-License-Identifier: GPL-2.0-or-later
// How long a keystroke waits for its draft while the view is still laying out a text just
// loaded or pasted: at 1, 20 and 100 MB, the worst of the rounds, beside the time a bare text
// view takes to lay out the same text (the work a draft must not wait behind).
//   bench/run-drafts.sh delay [BUILD_DIR] [ROUNDS]
#include "app/drafting.h"
#include "app/startup.h"
#include "base/gptr.h"
#include "base/state.h"
#include "draft_bench.h"
#include "file/draft.h"
#include "view/undo.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <glib/gstdio.h>
#include <string>

namespace {

void run_until_idle() {
    while (g_main_context_pending(nullptr))
        g_main_context_iteration(nullptr, FALSE);
}

// Back to a document that is not modified, its draft gone.
void settle() {
    gtk_text_buffer_set_modified(pub->mw->buffer, FALSE);
    while (drafting_busy())
        g_main_context_iteration(nullptr, TRUE);
    g_unlink(own_draft().c_str());
}

// Text inserted at the cursor as typing or a paste inserts it.
void insert_at_cursor(const std::string &text) {
    GtkTextBuffer *buffer = pub->mw->buffer;
    gtk_text_buffer_begin_user_action(buffer);
    gtk_text_buffer_insert_interactive_at_cursor(buffer, text.data(), gint(text.size()), TRUE);
    gtk_text_buffer_end_user_action(buffer);
}

// Seconds from now until a draft is on the disk, the main loop running meanwhile.
double seconds_to_draft() {
    const std::string file = own_draft();
    const gint64 start = g_get_monotonic_time();
    while (!g_file_test(file.c_str(), G_FILE_TEST_EXISTS))
        g_main_context_iteration(nullptr, TRUE);
    return double(g_get_monotonic_time() - start) / 1e6;
}

// A keystroke just after the text was loaded.
double after_open(const std::string &text) {
    settle();
    load_text(text);
    insert_at_cursor("x");
    const double delay = seconds_to_draft();
    settle();
    return delay;
}

// A paste of the text into a document that is laid out; the paste is the keystroke.
double after_paste(const std::string &text) {
    settle();
    load_text("a short document\n");
    run_until_idle();
    insert_at_cursor(text);
    const double delay = seconds_to_draft();
    settle();
    return delay;
}

// The same text laid out by a bare text view in a window of the same size.
double bare_layout(GtkWidget *bare, const std::string &text) {
    run_until_idle();
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(bare));
    const gint64 start = g_get_monotonic_time();
    gtk_text_buffer_set_text(buffer, text.data(), gint(text.size()));
    run_until_idle();
    const double seconds = double(g_get_monotonic_time() - start) / 1e6;
    gtk_text_buffer_set_text(buffer, "", 0);
    run_until_idle();
    return seconds;
}

GtkWidget *create_bare_view() {
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 600, 400);
    GtkWidget *scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    GtkWidget *view = gtk_text_view_new();
    PangoFontDescription *font = pango_font_description_from_string("Monospace 12");
    gtk_widget_modify_font(view, font);
    pango_font_description_free(font);
    gtk_container_add(GTK_CONTAINER(scrolled), view);
    gtk_container_add(GTK_CONTAINER(window), scrolled);
    gtk_widget_show_all(window);
    while (!gtk_widget_get_mapped(view))
        gtk_main_iteration();
    return view;
}

} // namespace

int main(int argc, char **argv) {
    gtk_init(&argc, &argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    create_drafting_window();
    GtkWidget *bare = create_bare_view();
    run_until_idle();

    std::printf("Worst delay from a keystroke to its draft over %d rounds (the draft is due "
                "1.5 s after the first change; goal: about 2 s at any size)\n",
                rounds);
    for (size_t mb : {1, 20, 100}) {
        const std::string text = make_text(mb * 1000 * 1000);
        double open = 0, paste = 0, layout = 0;
        // Interleaved, so that a drift in the machine's load falls on every side.
        for (int r = 0; r < rounds; r++) {
            open = std::max(open, after_open(text));
            paste = std::max(paste, after_paste(text));
            layout = std::max(layout, bare_layout(bare, text));
        }
        std::printf("  %3zu MB: after the open %6.2f s, after a paste %6.2f s;"
                    " a bare text view lays it out in %6.2f s\n",
                    mb, open, paste, layout);
    }
    return 0;
}
