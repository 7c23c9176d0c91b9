// SPDX-License-Identifier: GPL-2.0-or-later
#include "view/font.h"

#include "base/dialog.h"
#include "base/gptr.h"
#include "base/i18n.h"
#include "base/toplevel.h"
#include "view/indent.h"
#include "view/longline.h"

void set_text_font_by_name(GtkWidget *widget, const gchar *fontname) {
    g_return_if_fail(GTK_IS_WIDGET(widget) && fontname != nullptr);
    PangoFontDescription *desc = pango_font_description_from_string(fontname);
    gtk_widget_modify_font(widget, desc);
    pango_font_description_free(desc);
}

gchar *get_font_name_from_widget(GtkWidget *widget) {
    g_return_val_if_fail(GTK_IS_WIDGET(widget), nullptr);
    return pango_font_description_to_string(gtk_widget_get_style(widget)->font_desc);
}

namespace {

// The font dialog for view with fontname preselected, not yet run.
GtkWidget *create_font_dialog(GtkWidget *view, const gchar *fontname) {
    GtkWidget *dialog = gtk_font_selection_dialog_new(_("Font"));
    if (GtkWindow *toplevel = toplevel_window(view))
        gtk_window_set_transient_for(GTK_WINDOW(dialog), toplevel);
    gtk_font_selection_dialog_set_font_name(GTK_FONT_SELECTION_DIALOG(dialog), fontname);
    return dialog;
}

} // namespace

void change_text_font_by_selector(GtkWidget *view) {
    g_return_if_fail(GTK_IS_TEXT_VIEW(view));
    GCharPtr current(get_font_name_from_widget(view));
    GtkWidget *dialog = create_font_dialog(view, current.get());
    GCharPtr chosen;
    run_dialog_and_destroy(dialog, [&](gint response) {
        if (response == GTK_RESPONSE_OK)
            chosen.reset(
                gtk_font_selection_dialog_get_font_name(GTK_FONT_SELECTION_DIALOG(dialog)));
    });
    if (!chosen)
        return;
    set_text_font_by_name(view, chosen.get());
    // Tab stops are measured in the font's space width.
    indent_refresh_tab_width(view);
    // A larger font may make a line too wide to draw.
    longline_check_document(view);
}
