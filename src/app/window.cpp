// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/window.h"

#include "app/commands.h"
#include "app/disk_watch.h"
#include "app/document.h"
#include "app/menu.h"
#include "base/gptr.h"
#include "base/menu_items.h"
#include "base/notice.h"
#include "file/filename.h"
#include "view/first_frame.h"
#include "view/view.h"

#include <memory>

namespace {

// Looking the icon up reads the icon theme, which the first frame need not wait for. A default
// set after the window was realized reaches later windows only, so the window gets its own.
void set_icon_now(GtkWidget *window) {
    gtk_window_set_default_icon_name("vellit");
    gtk_window_set_icon_name(GTK_WINDOW(window), "vellit");
}

// After a large text is in, too: the theme's memory then stays out of the load's peak.
void set_icon(gpointer window) {
    document_after_load([window] { set_icon_now(GTK_WIDGET(window)); });
}

// Save is insensitive only for a document that is not modified and whose file exists; Reload
// and Reload As are sensitive only while there is a file to read.
void cb_document_modified(GtkTextBuffer *, gboolean modified) {
    set_main_window_title();
    disk_watch_refresh();
    const gchar *path = pub->fi->path;
    const bool exists = path && g_file_test(path, G_FILE_TEST_EXISTS);
    menu_sensitivity_from_modified_flag(!exists || modified);
    gtk_widget_set_sensitive(menu_get_item("/File/Reload"), exists);
    gtk_widget_set_sensitive(menu_get_item("/File/Reload As"), exists);
}

struct WindowState {
    guint naming = 0; // the idle that names the text area
};
WindowState window_state;

// A screen reader names the text area after the document, as the title does. Done once the
// window is drawn: the accessible object costs a moment on the way to the first frame.
gboolean cb_name_text_area(gpointer) {
    window_state.naming = 0;
    AtkObject *accessible = gtk_widget_get_accessible(pub->mw->view);
    GCharPtr name(get_file_basename(pub->fi->path, FALSE));
    // Told again only when it changed: each setting is announced.
    if (g_strcmp0(atk_object_get_name(accessible), name.get()) != 0)
        atk_object_set_name(accessible, name.get());
    return FALSE;
}

} // namespace

EditorWindow *create_main_window() {
    EditorWindow *mw = g_new0(EditorWindow, 1);

    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_set_name(window, "Vellit");
    // Quit decides first; hiding afterwards keeps the widgets alive until main returns.
    g_signal_connect(window, "delete-event", G_CALLBACK(on_file_quit), nullptr);
    g_signal_connect_after(window, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);

    GtkWidget *vbox = gtk_vbox_new(FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), vbox);

    GtkWidget *menubar = create_menu_bar(window);
    gtk_box_pack_start(GTK_BOX(vbox), menubar, FALSE, FALSE, 0);

    GtkWidget *notices = gtk_vbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(vbox), notices, FALSE, FALSE, 0);
    notice_attach(window, notices);

    GtkWidget *sw = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(sw), GTK_POLICY_AUTOMATIC,
                                   GTK_POLICY_ALWAYS);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(sw), GTK_SHADOW_IN);
    gtk_box_pack_start(GTK_BOX(vbox), sw, TRUE, TRUE, 0);

    GtkWidget *view = create_text_view(cb_document_modified);
    gtk_container_add(GTK_CONTAINER(sw), view);
    first_frame_then(view, set_icon, window, nullptr);

    mw->window = window;
    mw->view = view;
    mw->buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    return mw;
}

void set_main_window_title() {
    g_return_if_fail(pub != nullptr && pub->mw != nullptr);
    GCharPtr name(get_file_basename(pub->fi->path, TRUE));
    const gboolean modified = gtk_text_buffer_get_modified(pub->mw->buffer);
    GCharPtr title(modified ? g_strconcat("*", name.get(), nullptr) : g_strdup(name.get()));
    gtk_window_set_title(GTK_WINDOW(pub->mw->window), title.get());
    if (!window_state.naming)
        window_state.naming = g_idle_add_full(G_PRIORITY_LOW, cb_name_text_area, nullptr, nullptr);
}

namespace {

// Should the window not be mapped by then, what waits for it comes all the same.
constexpr guint MAP_WAIT_MS = 2000;

struct ShownWait {
    gint priority;
    std::function<void()> fn;
    gulong map_handler = 0;
    guint timeout = 0;
};

gboolean cb_shown_idle(gpointer data) {
    std::unique_ptr<ShownWait> wait(static_cast<ShownWait *>(data));
    wait->fn();
    return G_SOURCE_REMOVE;
}

void shown_now(ShownWait *wait) {
    if (wait->map_handler)
        g_signal_handler_disconnect(pub->mw->window, wait->map_handler);
    if (wait->timeout)
        g_source_remove(wait->timeout);
    g_idle_add_full(wait->priority, cb_shown_idle, wait, nullptr);
}

gboolean cb_shown_mapped(GtkWidget *, GdkEvent *, gpointer data) {
    shown_now(static_cast<ShownWait *>(data));
    return FALSE;
}

gboolean cb_shown_timeout(gpointer data) {
    ShownWait *wait = static_cast<ShownWait *>(data);
    wait->timeout = 0;
    shown_now(wait);
    return G_SOURCE_REMOVE;
}

bool window_mapped() {
    GdkWindow *window = gtk_widget_get_window(pub->mw->window);
    return window && !(gdk_window_get_state(window) & GDK_WINDOW_STATE_WITHDRAWN);
}

} // namespace

void window_when_shown(gint priority, std::function<void()> fn) {
    auto *wait = new ShownWait{priority, std::move(fn)};
    if (window_mapped()) {
        shown_now(wait);
        return;
    }
    wait->map_handler =
        g_signal_connect_after(pub->mw->window, "map-event", G_CALLBACK(cb_shown_mapped), wait);
    wait->timeout = g_timeout_add(MAP_WAIT_MS, cb_shown_timeout, wait);
}
