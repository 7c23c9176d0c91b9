// SPDX-License-Identifier: GPL-2.0-or-later
#include "print/print.h"

#include "base/dialog.h"
#include "base/gptr.h"
#include "base/toplevel.h"

#include <cstring>

namespace {

// Page margins in millimetres.
constexpr gdouble MARGIN_TOP = 25.0;
constexpr gdouble MARGIN_BOTTOM = 20.0;
constexpr gdouble MARGIN_LEFT = 20.0;
constexpr gdouble MARGIN_RIGHT = 20.0;
// The header's top: 10 mm above the printable area, at 72 units per inch.
constexpr gdouble HEADER_OFFSET = 28.34645669291339;
// Whole lines are laid out in groups of about this many bytes (see layout_text).
constexpr gsize LAYOUT_CHUNK = 4096;

struct FontDescDeleter {
    void operator()(PangoFontDescription *d) const { pango_font_description_free(d); }
};
struct PtrArrayDeleter {
    void operator()(GPtrArray *a) const { g_ptr_array_free(a, TRUE); }
};

struct PrintState {
    // Kept for the whole process.
    GObjectPtr<GtkPrintSettings> print_settings;
    GObjectPtr<GtkPageSetup> page_setup;
    GCharPtr page_title;
    // Set by "begin-print" for one operation.
    gdouble page_width = 0.0;
    gdouble page_height = 0.0;
    // A copy: the main loop runs while the pages are drawn, and a font change in that
    // time would free the style's own description.
    std::unique_ptr<PangoFontDescription, FontDescDeleter> print_font_desc;
    // The text in layouts of whole lines, and all their wrapped lines in order.
    std::unique_ptr<GPtrArray, PtrArrayDeleter> print_layouts;
    std::unique_ptr<GPtrArray, PtrArrayDeleter> print_lines;
    gint n_lines = 0;
    gint line_height = 1;
    gint lines_per_page = 1;
    gint n_pages = 1;
};
PrintState ps;

GtkPageSetup *get_page_setup() {
    if (!ps.page_setup) {
        GtkPageSetup *setup = gtk_page_setup_new();
        gtk_page_setup_set_top_margin(setup, MARGIN_TOP, GTK_UNIT_MM);
        gtk_page_setup_set_bottom_margin(setup, MARGIN_BOTTOM, GTK_UNIT_MM);
        gtk_page_setup_set_left_margin(setup, MARGIN_LEFT, GTK_UNIT_MM);
        gtk_page_setup_set_right_margin(setup, MARGIN_RIGHT, GTK_UNIT_MM);
        ps.page_setup.reset(setup);
    }
    return ps.page_setup.get();
}

gchar *get_document_text(GtkWidget *view) {
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    return gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
}

// The view's tab stop is in screen pixels; the printer's resolution makes it the same width
// on paper. Without a known screen resolution the stop stays as it is.
PangoTabArray *get_print_tabs(GtkWidget *view, GtkPrintContext *context) {
    PangoTabArray *tabs = gtk_text_view_get_tabs(GTK_TEXT_VIEW(view));
    if (!tabs)
        return nullptr;
    gint xft_dpi = -1;
    g_object_get(gtk_settings_get_default(), "gtk-xft-dpi", &xft_dpi, nullptr);
    const gint screen_dpi = xft_dpi / 1024;
    if (screen_dpi > 0 && pango_tab_array_get_size(tabs) > 0) {
        gint position = 0;
        pango_tab_array_get_tab(tabs, 0, nullptr, &position);
        const gdouble dpi_x = gtk_print_context_get_dpi_x(context);
        pango_tab_array_set_tab(tabs, 0, PANGO_TAB_LEFT, gint(dpi_x * position / screen_dpi));
    }
    return tabs;
}

PangoLayout *create_text_layout(GtkPrintContext *context, PangoTabArray *tabs) {
    PangoLayout *layout = gtk_print_context_create_pango_layout(context);
    pango_layout_set_width(layout, gint(PANGO_SCALE * ps.page_width));
    pango_layout_set_font_description(layout, ps.print_font_desc.get());
    if (tabs)
        pango_layout_set_tabs(layout, tabs);
    return layout;
}

// Where the group of whole lines that starts at p ends: at the first line break at least
// LAYOUT_CHUNK bytes on, or at the end. *next is where the following group starts.
const gchar *find_chunk_end(const gchar *p, const gchar *text_end, const gchar **next) {
    *next = nullptr;
    if (gsize(text_end - p) <= LAYOUT_CHUNK)
        return text_end;
    auto *lf =
        static_cast<const gchar *>(memchr(p + LAYOUT_CHUNK, '\n', text_end - p - LAYOUT_CHUNK));
    if (!lf)
        return text_end;
    *next = lf + 1;
    return lf > p && lf[-1] == '\r' ? lf - 1 : lf; // a CR LF pair is one line break
}

// Pango takes time that grows with the square of a layout's length, while it wraps each
// paragraph apart from the others: layouts of whole lines give the same lines much faster.
void layout_text(GtkPrintContext *context, const gchar *text, PangoTabArray *tabs) {
    ps.print_layouts.reset(g_ptr_array_new_with_free_func(g_object_unref));
    ps.print_lines.reset(g_ptr_array_new());
    const gchar *text_end = text + strlen(text);
    for (const gchar *p = text; p;) {
        const gchar *next = nullptr;
        const gchar *end = find_chunk_end(p, text_end, &next);
        PangoLayout *layout = create_text_layout(context, tabs);
        g_ptr_array_add(ps.print_layouts.get(), layout);
        pango_layout_set_text(layout, p, gint(end - p));
        for (GSList *l = pango_layout_get_lines_readonly(layout); l; l = l->next)
            g_ptr_array_add(ps.print_lines.get(), l->data);
        p = next;
    }
}

// A pitch under one unit counts as one, and a pitch taller than the page prints one line per
// page, so that every line is printed.
void compute_pagination() {
    ps.n_lines = gint(ps.print_lines->len);
    ps.line_height =
        MAX(1, pango_font_description_get_size(ps.print_font_desc.get()) / PANGO_SCALE);
    ps.lines_per_page = MAX(1, gint(ps.page_height / ps.line_height));
    ps.n_pages = (ps.n_lines - 1) / ps.lines_per_page + 1;
}

void cb_begin_print(GtkPrintOperation *operation, GtkPrintContext *context, gpointer data) {
    GtkWidget *view = GTK_WIDGET(data);
    GCharPtr text(get_document_text(view));
    g_strchomp(text.get());

    ps.page_width = gtk_print_context_get_width(context);
    ps.page_height = gtk_print_context_get_height(context);
    ps.print_font_desc.reset(pango_font_description_copy(gtk_widget_get_style(view)->font_desc));

    PangoTabArray *tabs = get_print_tabs(view, context);
    layout_text(context, text.get(), tabs);
    if (tabs)
        pango_tab_array_free(tabs);

    compute_pagination();
    gtk_print_operation_set_n_pages(operation, ps.n_pages);
}

void show_header_text(cairo_t *cr, GtkPrintContext *context, const gchar *text, gboolean right) {
    GObjectPtr<PangoLayout> layout(gtk_print_context_create_pango_layout(context));
    pango_layout_set_font_description(layout.get(), ps.print_font_desc.get());
    pango_layout_set_text(layout.get(), text, -1);
    gdouble x = 0.0;
    if (right) {
        gint width = 0;
        pango_layout_get_size(layout.get(), &width, nullptr);
        x = ps.page_width - width / PANGO_SCALE;
    }
    cairo_move_to(cr, x, -HEADER_OFFSET);
    pango_cairo_show_layout(cr, layout.get());
}

void cb_draw_page(GtkPrintOperation *, GtkPrintContext *context, gint page_nr, gpointer) {
    g_return_if_fail(ps.print_lines != nullptr);
    cairo_t *cr = gtk_print_context_get_cairo_context(context);
    show_header_text(cr, context, ps.page_title ? ps.page_title.get() : "", FALSE);
    GCharPtr number(g_strdup_printf("%d / %d", page_nr + 1, ps.n_pages));
    show_header_text(cr, context, number.get(), TRUE);

    const gint first = page_nr * ps.lines_per_page;
    const gint end = MIN((page_nr + 1) * ps.lines_per_page, gint(ps.print_lines->len));
    for (gint i = first; i < end; ++i) {
        cairo_move_to(cr, 0.0, (i - first + 1) * ps.line_height);
        auto *line = static_cast<PangoLayoutLine *>(g_ptr_array_index(ps.print_lines.get(), i));
        pango_cairo_show_layout_line(cr, line);
    }
}

void cb_end_print(GtkPrintOperation *, GtkPrintContext *, gpointer) {
    ps.print_lines.reset();
    ps.print_layouts.reset();
}

void keep_print_settings(GtkPrintOperation *operation) {
    // Without a printer chosen the operation may hold no settings: the kept ones stay.
    GtkPrintSettings *settings = gtk_print_operation_get_print_settings(operation);
    if (settings)
        ps.print_settings.reset(GTK_PRINT_SETTINGS(g_object_ref(settings)));
}

GtkPrintOperationResult run_print_operation(GtkWidget *view, GtkPrintOperationAction action,
                                            GtkPrintOperation *operation) {
    GErrorOut error;
    GtkPrintOperationResult result =
        gtk_print_operation_run(operation, action, toplevel_window(view), error.out());
    if (result == GTK_PRINT_OPERATION_RESULT_ERROR && error)
        show_print_error(view, error->message);
    return result;
}

} // namespace

void create_gtkprint_session(GtkWidget *view, const gchar *title) {
    g_return_if_fail(GTK_IS_TEXT_VIEW(view));
    print_set_page_title(title);
    GObjectPtr<GtkPrintOperation> operation(create_print_operation(view));
    GtkPrintOperationResult result =
        run_print_operation(view, GTK_PRINT_OPERATION_ACTION_PRINT_DIALOG, operation.get());
    if (result == GTK_PRINT_OPERATION_RESULT_APPLY || result == GTK_PRINT_OPERATION_RESULT_ERROR)
        keep_print_settings(operation.get());
}

void create_gtkprint_preview_session(GtkWidget *view, const gchar *title) {
    g_return_if_fail(GTK_IS_TEXT_VIEW(view));
    print_set_page_title(title);
    GObjectPtr<GtkPrintOperation> operation(create_print_operation(view));
    run_print_operation(view, GTK_PRINT_OPERATION_ACTION_PREVIEW, operation.get());
}

GtkPrintOperation *create_print_operation(GtkWidget *view) {
    g_return_val_if_fail(GTK_IS_TEXT_VIEW(view), nullptr);
    GtkPrintOperation *operation = gtk_print_operation_new();
    if (ps.print_settings)
        gtk_print_operation_set_print_settings(operation, ps.print_settings.get());
    gtk_print_operation_set_default_page_setup(operation, get_page_setup());
    g_signal_connect(operation, "begin-print", G_CALLBACK(cb_begin_print), view);
    g_signal_connect(operation, "draw-page", G_CALLBACK(cb_draw_page), nullptr);
    g_signal_connect(operation, "end-print", G_CALLBACK(cb_end_print), nullptr);
    return operation;
}

void print_set_page_title(const gchar *title) {
    ps.page_title.reset(g_strdup(title));
}

void show_print_error(GtkWidget *view, const gchar *message) {
    g_return_if_fail(message != nullptr);
    run_dialog_message(view, GTK_MESSAGE_ERROR, "%s", message);
}
