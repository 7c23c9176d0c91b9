// SPDX-License-Identifier: GPL-2.0-or-later
// Jump To: a spin button over the document's line numbers, starting at the cursor's line.
#include "search/jump.h"

#include "base/dialog.h"
#include "base/i18n.h"
#include "base/toplevel.h"
#include "view/cursor.h"

namespace {

constexpr guint TABLE_SPACING = 8;
constexpr gint SPIN_WIDTH_CHARS = 8;

// Cancel comes with the constructor, while the Jump button is built apart because it pairs its own
// label with a stock image; it answers GTK_RESPONSE_OK, the one response that leads to a jump.
GtkWidget *create_dialog_jump_to(GtkWidget *view) {
    GtkWidget *dialog = gtk_dialog_new_with_buttons(_("Jump To"), toplevel_window(view),
                                                    GTK_DIALOG_DESTROY_WITH_PARENT,
                                                    GTK_STOCK_CANCEL, GTK_RESPONSE_CANCEL, NULL);
    gtk_dialog_set_has_separator(GTK_DIALOG(dialog), FALSE);
    GtkWidget *button = create_button_with_stock_image(_("_Jump"), GTK_STOCK_JUMP_TO);
    // Without this flag the button could not become the default widget when the caller sets the
    // default response.
    gtk_widget_set_can_default(button, TRUE);
    gtk_dialog_add_action_widget(GTK_DIALOG(dialog), button, GTK_RESPONSE_OK);
    return dialog;
}

// Line numbers count from 1; a final line break starts one more, empty, line.
GtkWidget *create_spin_button(GtkTextBuffer *buffer) {
    GtkTextIter cursor = cursor_iter(buffer), end;
    gtk_text_buffer_get_end_iter(buffer, &end);
    GtkObject *adjustment = gtk_adjustment_new(gtk_text_iter_get_line(&cursor) + 1, 1,
                                               gtk_text_iter_get_line(&end) + 1, 1, 1, 0);
    GtkWidget *spin = gtk_spin_button_new(GTK_ADJUSTMENT(adjustment), 1.0, 0);
    gtk_entry_set_width_chars(GTK_ENTRY(spin), SPIN_WIDTH_CHARS);
    // Enter in the field activates the dialog's default button, so a typed number needs no click.
    gtk_entry_set_activates_default(GTK_ENTRY(spin), TRUE);
    return spin;
}

void attach_line_field(GtkWidget *dialog, GtkWidget *spin) {
    GtkWidget *table = gtk_table_new(1, 2, FALSE);
    gtk_table_set_col_spacings(GTK_TABLE(table), TABLE_SPACING);
    gtk_container_set_border_width(GTK_CONTAINER(table), TABLE_SPACING);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), table, FALSE,
                       FALSE, 0);
    GtkWidget *label = gtk_label_new_with_mnemonic(_("_Line number:"));
    // A label takes no focus itself, so its mnemonic has to be pointed at the spin button.
    gtk_label_set_mnemonic_widget(GTK_LABEL(label), spin);
    gtk_table_attach_defaults(GTK_TABLE(table), label, 0, 1, 0, 1);
    gtk_table_attach_defaults(GTK_TABLE(table), spin, 1, 2, 0, 1);
}

} // namespace

void run_dialog_jump_to(GtkWidget *view) {
    g_return_if_fail(GTK_IS_TEXT_VIEW(view));
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    GtkWidget *dialog = create_dialog_jump_to(view);
    GtkWidget *spin = create_spin_button(buffer);
    attach_line_field(dialog, spin);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    gtk_widget_show_all(dialog);

    // 0 stands for no jump: the field's range starts at 1, so a chosen line is never 0.
    gint line = 0;
    // The number is read inside the callback, as the spin button goes away with the dialog.
    run_dialog_and_destroy(dialog, [&](gint response) {
        if (response != GTK_RESPONSE_OK)
            return;
        // The mnemonic of "_Jump" leaves the focus in the spin button: take its text over.
        gtk_spin_button_update(GTK_SPIN_BUTTON(spin));
        line = gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(spin));
    });
    if (line == 0)
        return;
    GtkTextIter iter;
    gtk_text_buffer_get_iter_at_line(buffer, &iter, line - 1);
    // This moves the insertion point and the selection bound together, so an existing selection is
    // dropped.
    gtk_text_buffer_place_cursor(buffer, &iter);
    scroll_to_cursor(view, 0.25);
}
