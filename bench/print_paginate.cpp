// SPDX-License-Identifier: GPL-2.0-or-later
// Pagination of a 20 MB document by the program's own "begin-print" handler, beside bare
// Pango layouts of the same text at the same width in a print operation of their own: one
// layout per group of whole lines (as the program does), and, for 1 MB, one layout of all.
//   tests/support/xvfb-run.sh build/bench/bench_print_paginate
#include "app/window.h"
#include "base/gptr.h"
#include "base/state.h"
#include "print/print.h"
#include "ratio_reporter.h"
#include "support/temp_dir.h"

#include <gtk/gtk.h>
#include <string>
#include <vector>

namespace {

constexpr size_t MB = 1u << 20;
constexpr size_t CHUNK_BYTES = 4096;

std::string document;       // the text of the view's buffer
std::string export_path;    // the PDF file each run would write
PangoFontDescription *font; // the view's font, for the bare layout
gint64 begin_time = 0;
gint64 end_time = 0;
gint bare_lines = 0;

// Lines of words, a few of them long enough to wrap several times on the page.
std::string make_document(size_t bytes) {
    static constexpr const char *words[] = {"alpha", "be",  "gamma", "delta", "epsilon",
                                            "zeta",  "eta", "theta", "iota",  "kappa"};
    std::string text;
    text.reserve(bytes + 1024);
    for (size_t line = 0; text.size() < bytes; ++line) {
        const size_t n = line % 37 == 0 ? 120 : 4 + line % 9;
        for (size_t w = 0; w < n; ++w) {
            text += words[(line + w * 7) % 10];
            text += w + 1 < n ? ' ' : '\n';
        }
        if (line % 16 == 15)
            text += '\t';
    }
    return text;
}

// Runs as the emission of "begin-print" starts, before any handler.
gboolean hook_begin_print(GSignalInvocationHint *, guint, const GValue *, gpointer) {
    begin_time = g_get_monotonic_time();
    return TRUE;
}

void cb_after_begin_print(GtkPrintOperation *operation, GtkPrintContext *, gpointer) {
    end_time = g_get_monotonic_time();
    gtk_print_operation_cancel(operation); // no page is drawn: only the pagination is timed
}

PangoLayout *bare_layout(GtkPrintContext *context, const char *text, size_t length) {
    PangoLayout *layout = gtk_print_context_create_pango_layout(context);
    pango_layout_set_width(layout, gint(PANGO_SCALE * gtk_print_context_get_width(context)));
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, text, gint(length));
    return layout;
}

void cb_bare_single_layout(GtkPrintOperation *operation, GtkPrintContext *context, gpointer) {
    GObjectPtr<PangoLayout> layout(bare_layout(context, document.data(), document.size()));
    bare_lines = pango_layout_get_line_count(layout.get());
    gtk_print_operation_set_n_pages(operation, 1);
}

void cb_bare_line_groups(GtkPrintOperation *operation, GtkPrintContext *context, gpointer) {
    std::vector<GObjectPtr<PangoLayout>> layouts;
    bare_lines = 0;
    for (size_t start = 0; start <= document.size();) {
        size_t lf = document.find('\n', MIN(start + CHUNK_BYTES, document.size()));
        size_t end = lf == std::string::npos ? document.size() : lf;
        layouts.emplace_back(bare_layout(context, document.data() + start, end - start));
        bare_lines += pango_layout_get_line_count(layouts.back().get());
        start = end + 1;
    }
    gtk_print_operation_set_n_pages(operation, 1);
}

double run_timed(GtkPrintOperation *operation) {
    g_signal_connect(operation, "begin-print", G_CALLBACK(cb_after_begin_print), nullptr);
    gtk_print_operation_set_export_filename(operation, export_path.c_str());
    gtk_print_operation_run(operation, GTK_PRINT_OPERATION_ACTION_EXPORT, nullptr, nullptr);
    g_object_unref(operation);
    return double(end_time - begin_time) / G_USEC_PER_SEC;
}

void load(size_t bytes) {
    document = make_document(bytes);
    gtk_text_buffer_set_text(pub->mw->buffer, document.c_str(), gint(document.size()));
    document.pop_back(); // the final line break, which the handler strips
}

void BM_Paginate(benchmark::State &state) {
    load(size_t(state.range(0)) * MB);
    for (auto _ : state)
        state.SetIterationTime(run_timed(create_print_operation(pub->mw->view)));
}

void bare_benchmark(benchmark::State &state, GCallback handler) {
    load(size_t(state.range(0)) * MB);
    for (auto _ : state) {
        GtkPrintOperation *operation = gtk_print_operation_new();
        g_signal_connect(operation, "begin-print", handler, nullptr);
        state.SetIterationTime(run_timed(operation));
    }
    state.counters["lines"] = bare_lines;
}

void BM_BareLineGroups(benchmark::State &state) {
    bare_benchmark(state, G_CALLBACK(cb_bare_line_groups));
}

void BM_BareSingleLayout(benchmark::State &state) {
    bare_benchmark(state, G_CALLBACK(cb_bare_single_layout));
}

void set_up(const std::string &out_dir) {
    app_state_create();
    pub->mw = create_main_window();
    font = pango_font_description_from_string("Monospace 10");
    gtk_widget_modify_font(pub->mw->view, font);
    print_set_page_title("bench.txt");
    export_path = out_dir + "/out.pdf";
    g_type_class_ref(GTK_TYPE_PRINT_OPERATION); // its signals exist once its class does
    g_signal_add_emission_hook(g_signal_lookup("begin-print", GTK_TYPE_PRINT_OPERATION), 0,
                               hook_begin_print, nullptr, nullptr);
}

} // namespace

BENCHMARK(BM_Paginate)
    ->Arg(20)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_BareLineGroups)
    ->Arg(20)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
// A single layout of 20 MB would take hours: it is measured at 1 MB only.
BENCHMARK(BM_BareSingleLayout)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

int main(int argc, char **argv) {
    gtk_init(&argc, &argv);
    benchmark::Initialize(&argc, argv);
    const TempDir out_dir("vellit-bench-XXXXXX");
    set_up(out_dir.path());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios({
        {"BM_Paginate/20/iterations:3/manual_time",
         "BM_BareLineGroups/20/iterations:3/manual_time"},
        {"BM_Paginate/1/iterations:3/manual_time", "BM_BareLineGroups/1/iterations:3/manual_time"},
        {"BM_Paginate/1/iterations:3/manual_time",
         "BM_BareSingleLayout/1/iterations:1/manual_time"},
    });
    benchmark::Shutdown();
    return 0;
}
