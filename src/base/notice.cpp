// SPDX-License-Identifier: GPL-2.0-or-later
#include "base/notice.h"

#include "base/gptr.h"
#include "base/toplevel.h"

#include <cstdarg>

namespace {

constexpr char AREA_KEY[] = "vellit-notice-area";
constexpr char NOTICE_KEY[] = "vellit-notice-key";
constexpr char TEXT_KEY[] = "vellit-notice-text";

GtkWidget *notice_area(GtkWidget *widget) {
    GtkWindow *window = toplevel_window(widget);
    return window ? GTK_WIDGET(g_object_get_data(G_OBJECT(window), AREA_KEY)) : nullptr;
}

GtkWidget *notice_find(GtkWidget *area, const gchar *key) {
    GtkWidget *found = nullptr;
    GList *children = gtk_container_get_children(GTK_CONTAINER(area));
    for (GList *l = children; l && !found; l = l->next) {
        const gchar *k =
            static_cast<const gchar *>(g_object_get_data(G_OBJECT(l->data), NOTICE_KEY));
        if (g_strcmp0(k, key) == 0)
            found = GTK_WIDGET(l->data);
    }
    g_list_free(children);
    return found;
}

void notice_cb_response(GtkInfoBar *bar, gint, gpointer) {
    gtk_widget_destroy(GTK_WIDGET(bar));
}

GtkWidget *create_notice(const gchar *key, GtkMessageType type, const gchar *text) {
    GtkWidget *bar = gtk_info_bar_new();
    gtk_info_bar_set_message_type(GTK_INFO_BAR(bar), type);
    GtkWidget *close =
        gtk_info_bar_add_button(GTK_INFO_BAR(bar), GTK_STOCK_CLOSE, GTK_RESPONSE_CLOSE);
    // A click closes it; it must not keep the focus the click would give it.
    gtk_button_set_focus_on_click(GTK_BUTTON(close), FALSE);
    g_signal_connect(bar, "response", G_CALLBACK(notice_cb_response), nullptr);

    GtkWidget *label = gtk_label_new(text);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_selectable(GTK_LABEL(label), FALSE);
    gtk_misc_set_alignment(GTK_MISC(label), 0.0f, 0.5f);
    GtkWidget *content = gtk_info_bar_get_content_area(GTK_INFO_BAR(bar));
    gtk_box_pack_start(GTK_BOX(content), label, TRUE, TRUE, 0);

    g_object_set_data_full(G_OBJECT(bar), NOTICE_KEY, g_strdup(key), g_free);
    g_object_set_data_full(G_OBJECT(bar), TEXT_KEY, g_strdup(text), g_free);
    return bar;
}

} // namespace

void notice_attach(GtkWidget *window, GtkWidget *area) {
    g_object_set_data(G_OBJECT(window), AREA_KEY, area);
}

void notice_show(GtkWidget *widget, const gchar *key, GtkMessageType type, const gchar *format,
                 ...) {
    g_return_if_fail(key && format);
    va_list args;
    va_start(args, format);
    GCharPtr text(g_strdup_vprintf(format, args));
    va_end(args);

    GtkWidget *area = notice_area(widget);
    if (!area) {
        g_printerr("vellit: %s\n", text.get());
        return;
    }
    if (GtkWidget *old = notice_find(area, key))
        gtk_widget_destroy(old);
    GtkWidget *bar = create_notice(key, type, text.get());
    gtk_box_pack_start(GTK_BOX(area), bar, FALSE, FALSE, 0);
    gtk_widget_show_all(bar);
}

void notice_hide(GtkWidget *widget, const gchar *key) {
    GtkWidget *area = notice_area(widget);
    if (GtkWidget *bar = area ? notice_find(area, key) : nullptr)
        gtk_widget_destroy(bar);
}

const gchar *notice_text(GtkWidget *widget, const gchar *key) {
    GtkWidget *area = notice_area(widget);
    GtkWidget *bar = area ? notice_find(area, key) : nullptr;
    return bar ? static_cast<const gchar *>(g_object_get_data(G_OBJECT(bar), TEXT_KEY)) : nullptr;
}
