// SPDX-License-Identifier: GPL-2.0-or-later
#include "base/notice.h"

#include "base/gptr.h"
#include "base/toplevel.h"

#include <cstdarg>

namespace {

constexpr char AREA_KEY[] = "vellit-notice-area";
constexpr char NOTICE_KEY[] = "vellit-notice-key";
constexpr char TEXT_KEY[] = "vellit-notice-text";
constexpr char ANSWER_KEY[] = "vellit-notice-answer";
constexpr char WRAP_KEY[] = "vellit-notice-wrap-width";

struct Answer {
    NoticeAnswered answered;
    gpointer data;
};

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

// The bar goes before its answer runs, so that the answer may show another under its key.
void notice_cb_response(GtkInfoBar *bar, gint response, gpointer) {
    const auto *stored = static_cast<const Answer *>(g_object_get_data(G_OBJECT(bar), ANSWER_KEY));
    const Answer answer = stored ? *stored : Answer{nullptr, nullptr};
    gtk_widget_destroy(GTK_WIDGET(bar));
    if (answer.answered)
        answer.answered(response, answer.data);
}

// A wrapping label lays its text out at a width guessed from the screen (at most half of
// it), whatever width it is given. The notice's label is laid out at the width it was last
// given instead, and asks for the height that takes and for no width of its own, so that the
// text runs up to the buttons however wide the window is.
void label_cb_size_request(GtkWidget *label, GtkRequisition *requisition, gpointer) {
    PangoLayout *layout = gtk_label_get_layout(GTK_LABEL(label));
    const gint width = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(label), WRAP_KEY));
    if (width > 0)
        pango_layout_set_width(layout, width * PANGO_SCALE);
    gint xpad, ypad, height;
    gtk_misc_get_padding(GTK_MISC(label), &xpad, &ypad);
    pango_layout_get_pixel_size(layout, nullptr, &height);
    requisition->width = 2 * xpad;
    requisition->height = height + 2 * ypad;
}

void label_cb_size_allocate(GtkWidget *label, GtkAllocation *allocation, gpointer) {
    gint xpad;
    gtk_misc_get_padding(GTK_MISC(label), &xpad, nullptr);
    const gint width = MAX(allocation->width - 2 * xpad, 1);
    if (width == GPOINTER_TO_INT(g_object_get_data(G_OBJECT(label), WRAP_KEY)))
        return;
    g_object_set_data(G_OBJECT(label), WRAP_KEY, GINT_TO_POINTER(width));
    // Drawn at the new width at once; the height follows with the next resize.
    pango_layout_set_width(gtk_label_get_layout(GTK_LABEL(label)), width * PANGO_SCALE);
    gtk_widget_queue_resize(label);
}

GtkWidget *create_label(const gchar *text) {
    GtkWidget *label = gtk_label_new(text);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    // A long file name breaks where it must rather than push the buttons away.
    gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_selectable(GTK_LABEL(label), FALSE);
    gtk_misc_set_alignment(GTK_MISC(label), 0.0f, 0.5f);
    g_signal_connect(label, "size-request", G_CALLBACK(label_cb_size_request), nullptr);
    g_signal_connect(label, "size-allocate", G_CALLBACK(label_cb_size_allocate), nullptr);
    return label;
}

// The toolkit names the bar after its message type, and makes it an alert, only when the
// type changes; the bar is named by its text instead, which its label gives as well.
void name_alert(GtkWidget *bar) {
    AtkObject *accessible = gtk_widget_get_accessible(bar);
    atk_object_set_role(accessible, ATK_ROLE_ALERT);
    atk_object_set_name(accessible,
                        static_cast<const gchar *>(g_object_get_data(G_OBJECT(bar), TEXT_KEY)));
}

// Made before the bar is shown: the toolkit's accessibility then tells assistive technologies
// of the bar's showing, which a screen reader announces for an alert.
void make_alert(GtkWidget *bar, GtkWidget *label) {
    name_alert(bar);
    AtkObject *accessible = gtk_widget_get_accessible(bar);
    AtkObject *text = gtk_widget_get_accessible(label);
    atk_object_add_relationship(accessible, ATK_RELATION_LABELLED_BY, text);
    atk_object_add_relationship(text, ATK_RELATION_LABEL_FOR, accessible);
}

GtkWidget *create_notice(const gchar *key, GtkMessageType type, const gchar *text,
                         std::initializer_list<NoticeButton> buttons) {
    GtkWidget *bar = gtk_info_bar_new();
    gtk_info_bar_set_message_type(GTK_INFO_BAR(bar), type);
    for (const NoticeButton &b : buttons) {
        GtkWidget *button = gtk_info_bar_add_button(GTK_INFO_BAR(bar), b.label, b.response);
        // A click answers; it must not keep the focus the click would give it.
        gtk_button_set_focus_on_click(GTK_BUTTON(button), FALSE);
    }
    g_signal_connect(bar, "response", G_CALLBACK(notice_cb_response), nullptr);

    GtkWidget *label = create_label(text);
    GtkWidget *content = gtk_info_bar_get_content_area(GTK_INFO_BAR(bar));
    gtk_box_pack_start(GTK_BOX(content), label, TRUE, TRUE, 0);

    g_object_set_data_full(G_OBJECT(bar), NOTICE_KEY, g_strdup(key), g_free);
    g_object_set_data_full(G_OBJECT(bar), TEXT_KEY, g_strdup(text), g_free);
    make_alert(bar, label);
    return bar;
}

// Null when there is no window to show it in: the text then goes to standard error.
GtkWidget *add_notice(GtkWidget *widget, const gchar *key, GtkMessageType type, const gchar *text,
                      std::initializer_list<NoticeButton> buttons) {
    GtkWidget *area = notice_area(widget);
    if (!area) {
        g_printerr("vellit: %s\n", text);
        return nullptr;
    }
    if (GtkWidget *old = notice_find(area, key))
        gtk_widget_destroy(old);
    GtkWidget *bar = create_notice(key, type, text, buttons);
    gtk_box_pack_start(GTK_BOX(area), bar, FALSE, FALSE, 0);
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
    if (GtkWidget *bar =
            add_notice(widget, key, type, text.get(), {{GTK_STOCK_CLOSE, GTK_RESPONSE_CLOSE}}))
        gtk_widget_show_all(bar);
}

void notice_ask(GtkWidget *widget, const gchar *key, GtkMessageType type,
                std::initializer_list<NoticeButton> buttons, NoticeAnswered answered, gpointer data,
                const gchar *format, ...) {
    g_return_if_fail(key && format && answered && buttons.size() > 0);
    va_list args;
    va_start(args, format);
    GCharPtr text(g_strdup_vprintf(format, args));
    va_end(args);
    GtkWidget *bar = add_notice(widget, key, type, text.get(), buttons);
    if (!bar)
        return;
    g_object_set_data_full(G_OBJECT(bar), ANSWER_KEY, new Answer{answered, data},
                           [](gpointer p) { delete static_cast<Answer *>(p); });
    gtk_widget_show_all(bar);
}

void notice_set_type(GtkWidget *widget, const gchar *key, GtkMessageType type) {
    GtkWidget *bar = notice_bar(widget, key);
    if (!bar || gtk_info_bar_get_message_type(GTK_INFO_BAR(bar)) == type)
        return;
    gtk_info_bar_set_message_type(GTK_INFO_BAR(bar), type);
    name_alert(bar);
}

void notice_hide(GtkWidget *widget, const gchar *key) {
    if (GtkWidget *bar = notice_bar(widget, key))
        gtk_widget_destroy(bar);
}

GtkWidget *notice_bar(GtkWidget *widget, const gchar *key) {
    GtkWidget *area = notice_area(widget);
    return area ? notice_find(area, key) : nullptr;
}

const gchar *notice_text(GtkWidget *widget, const gchar *key) {
    GtkWidget *bar = notice_bar(widget, key);
    return bar ? static_cast<const gchar *>(g_object_get_data(G_OBJECT(bar), TEXT_KEY)) : nullptr;
}
