// SPDX-License-Identifier: GPL-2.0-or-later
#include "base/dialog.h"

#include "base/gptr.h"
#include "base/toplevel.h"

namespace {

// The finished text always goes through "%s", so a '%' in a file name is shown as it is.
GtkWidget *create_message_dialog(GtkWidget *parent, GtkMessageType type, const gchar *text) {
    // Made without buttons, so each caller adds its own, with the response ids and the default it
    // wants.
    GtkWidget *dialog =
        gtk_message_dialog_new(toplevel_window(parent), GTK_DIALOG_DESTROY_WITH_PARENT, type,
                               GTK_BUTTONS_NONE, "%s", text);
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    return dialog;
}

GtkWidget *create_question(GtkWidget *parent, const gchar *text) {
    GtkWidget *dialog = create_message_dialog(parent, GTK_MESSAGE_QUESTION, text);
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), GTK_STOCK_NO, GTK_RESPONSE_NO, GTK_STOCK_CANCEL,
                           GTK_RESPONSE_CANCEL, GTK_STOCK_YES, GTK_RESPONSE_YES, NULL);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_YES);
    return dialog;
}

void run_message(GtkWidget *parent, GtkMessageType type, const gchar *text, const gchar *detail) {
    GtkWidget *dialog = create_message_dialog(parent, type, text);
    // A plain message passes null here and gets no second text. The detail is already formatted,
    // so it too goes through "%s".
    if (detail)
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", detail);
    // The answer is dropped here, so OK's id only has to match the default set below, or Enter
    // would not press OK.
    gtk_dialog_add_button(GTK_DIALOG(dialog), GTK_STOCK_OK, GTK_RESPONSE_CANCEL);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    run_dialog_and_destroy(dialog);
}

} // namespace

// The arguments are expanded just once, here. "Cannot open %s" with "50%d.txt" becomes "Cannot
// open 50%d.txt", and used as a format again it would read an argument that does not exist.
void run_dialog_message(GtkWidget *parent, GtkMessageType type, const gchar *format, ...) {
    va_list args;
    va_start(args, format);
    GCharPtr text(g_strdup_vprintf(format, args));
    va_end(args);
    run_message(parent, type, text.get(), nullptr);
}

// Only detail_format is expanded; text is shown as it stands, so a '%' in it needs no doubling.
void run_dialog_message_with_detail(GtkWidget *parent, GtkMessageType type, const gchar *text,
                                    const gchar *detail_format, ...) {
    va_list args;
    va_start(args, detail_format);
    GCharPtr detail(g_strdup_vprintf(detail_format, args));
    va_end(args);
    run_message(parent, type, text, detail.get());
}

GtkWidget *create_dialog_message_question(GtkWidget *parent, const gchar *format, ...) {
    va_list args;
    va_start(args, format);
    GCharPtr text(g_strdup_vprintf(format, args));
    va_end(args);
    return create_question(parent, text.get());
}

// Repeats the formatting because variable arguments cannot be handed on to another "..." function;
// create_question keeps the buttons of both the same.
gint run_dialog_message_question(GtkWidget *parent, const gchar *format, ...) {
    va_list args;
    va_start(args, format);
    GCharPtr text(g_strdup_vprintf(format, args));
    va_end(args);

    return run_dialog_and_destroy(create_question(parent, text.get()));
}

gint run_dialog_message_confirm(GtkWidget *parent, const gchar *go, gboolean go_is_default,
                                const gchar *format, ...) {
    va_list args;
    va_start(args, format);
    GCharPtr text(g_strdup_vprintf(format, args));
    va_end(args);

    GtkWidget *dialog = create_message_dialog(parent, GTK_MESSAGE_QUESTION, text.get());
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), GTK_STOCK_CANCEL, GTK_RESPONSE_CANCEL, go,
                           GTK_RESPONSE_ACCEPT, NULL);
    // Cancel and closing the window give other values than GTK_RESPONSE_ACCEPT, so a caller may go
    // ahead on that one alone.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog),
                                    go_is_default ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
    return run_dialog_and_destroy(dialog);
}

gint run_dialog_and_destroy(GtkWidget *dialog, const std::function<void(gint response)> &read) {
    // Anything but a dialog is neither run nor destroyed, and read is not called.
    g_return_val_if_fail(GTK_IS_DIALOG(dialog), GTK_RESPONSE_NONE);
    // Destroyed also should read throw.
    struct Destroy {
        GtkWidget *dialog;
        ~Destroy() { gtk_widget_destroy(dialog); }
    } destroy{dialog};
    // Timeouts, idles and other sources go on running in this nested loop, so what a caller looked
    // up before the call may have changed by its return.
    const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    // Calling an empty std::function would throw, and the default argument is one. The dialog's
    // widgets still exist here, as destroy acts only when the function is left.
    if (read)
        read(response);
    return response;
}

GtkWidget *create_button_with_stock_image(const gchar *text, const gchar *stock_id) {
    GtkWidget *box = gtk_hbox_new(FALSE, 2);
    GtkWidget *image = gtk_image_new_from_stock(stock_id, GTK_ICON_SIZE_BUTTON);
    gtk_box_pack_start(GTK_BOX(box), image, FALSE, FALSE, 0);
    // Being inside a button, the label passes its mnemonic to that button without being tied to
    // it.
    GtkWidget *label = gtk_label_new_with_mnemonic(text);
    gtk_box_pack_end(GTK_BOX(box), label, FALSE, FALSE, 0);

    // Scales of 0 keep image and label together at their natural size, centred however wide the
    // button grows.
    GtkWidget *align = gtk_alignment_new(0.5, 0.5, 0.0, 0.0);
    gtk_container_add(GTK_CONTAINER(align), box);

    GtkWidget *button = gtk_button_new();
    gtk_container_add(GTK_CONTAINER(button), align);
    gtk_widget_show_all(button);
    return button;
}
