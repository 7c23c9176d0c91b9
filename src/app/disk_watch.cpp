// SPDX-License-Identifier: GPL-2.0-or-later
// Another program's changes to the open file: looked for when the main window gains the focus
// and told in a bar above the text, and looked for again before each save.
#include "app/disk_watch.h"

#include "app/document.h"
#include "base/dialog.h"
#include "base/gptr.h"
#include "base/i18n.h"
#include "base/notice.h"
#include "base/state.h"
#include "file/disk_state.h"
#include "file/filename.h"
#include "view/priority.h"
#include "view/view.h"

namespace {

constexpr char NOTICE_KEY[] = "disk";
constexpr gint RESPONSE_RELOAD = 1;
constexpr gint RESPONSE_KEEP = 2;

struct WatchState {
    guint idle = 0;
    bool asking = false;
    DiskChange told = DISK_SAME; // what the bar tells; DISK_SAME: no bar
};
WatchState watch;

gint ask(const gchar *format) {
    GCharPtr name(get_file_basename(pub->fi->path, FALSE));
    watch.asking = true;
    gint answer = run_dialog_message_question(pub->mw->window, format, name.get());
    watch.asking = false;
    return answer;
}

// A warning where this window holds the only copy of a text: changes a reload would replace,
// or a file that has gone.
GtkMessageType bar_type() {
    const bool only_here =
        watch.told == DISK_MISSING || gtk_text_buffer_get_modified(pub->mw->buffer);
    return only_here ? GTK_MESSAGE_WARNING : GTK_MESSAGE_INFO;
}

void hide_bar() {
    watch.told = DISK_SAME;
    notice_hide(pub->mw->window, NOTICE_KEY);
}

void show_missing();

// The bar's Reload needs no question of its own: it is the answer, and Undo takes it back.
void reload_from_bar() {
    if (!g_file_test(pub->fi->path, G_FILE_TEST_EXISTS)) {
        show_missing();
        force_call_cb_modified_changed(pub->mw->view);
        return;
    }
    // Either way the title shows the file as it is now.
    if (document_reload() != 0)
        force_call_cb_modified_changed(pub->mw->view);
}

void cb_answered(gint response, gpointer) {
    watch.told = DISK_SAME;
    if (response == RESPONSE_RELOAD)
        reload_from_bar();
}

void show_changed() {
    watch.told = DISK_CHANGED;
    GCharPtr name(get_file_basename(pub->fi->path, FALSE));
    notice_ask(pub->mw->window, NOTICE_KEY, bar_type(),
               {{_("_Reload"), RESPONSE_RELOAD},
                // TRANSLATORS: The button of the bar below that keeps the window's text as
                // it is, leaving the file to the other program.
                {_("_Keep This Text"), RESPONSE_KEEP}},
               cb_answered, nullptr,
               // TRANSLATORS: In a bar above the text; %s is the document's file name. The
               // buttons are "_Reload" and "_Keep This Text".
               _("'%s' was changed by another program."), name.get());
}

void show_missing() {
    watch.told = DISK_MISSING;
    GCharPtr name(get_file_basename(pub->fi->path, FALSE));
    notice_ask(pub->mw->window, NOTICE_KEY, bar_type(), {{GTK_STOCK_CLOSE, GTK_RESPONSE_CLOSE}},
               cb_answered, nullptr,
               // TRANSLATORS: In a bar above the text, with a Close button; %s is the
               // document's file name.
               _("'%s' was deleted or moved by another program. Its text is now only in this "
                 "window; Save writes the file again."),
               name.get());
}

// Run from the main loop, so that the focus has settled and no handler is half done.
gboolean cb_idle_check(gpointer) {
    watch.idle = 0;
    disk_watch_check();
    return FALSE;
}

gboolean cb_focus_in(GtkWidget *, GdkEventFocus *, gpointer) {
    if (!watch.idle)
        watch.idle = g_idle_add_full(PRIORITY_AHEAD_OF_LAYOUT, cb_idle_check, nullptr, nullptr);
    return FALSE;
}

} // namespace

void disk_watch_init(GtkWidget *window) {
    g_signal_connect(window, "focus-in-event", G_CALLBACK(cb_focus_in), nullptr);
}

void disk_watch_check() {
    // Not in the middle of a question or of another modal dialog: its end brings the focus
    // back and another look. Nor while the text is still going in: its end looks.
    if (watch.asking || gtk_grab_get_current() || document_loading())
        return;
    switch (disk_state_check(&pub->fi->disk, pub->fi->path, DISK_SINCE_SEEN)) {
    case DISK_CHANGED:
        show_changed();
        // The title shows the file as it is now (one made read-only, for one).
        force_call_cb_modified_changed(pub->mw->view);
        break;
    case DISK_MISSING:
        show_missing();
        force_call_cb_modified_changed(pub->mw->view);
        break;
    case DISK_SAME:
        // Changed back as it was read: nothing is left to tell.
        if (watch.told != DISK_SAME && disk_state_as_loaded(&pub->fi->disk)) {
            hide_bar();
            force_call_cb_modified_changed(pub->mw->view);
        }
        break;
    }
}

void disk_watch_refresh() {
    if (watch.told == DISK_SAME)
        return;
    // Read, written or replaced since: what the bar told is no longer so.
    if (disk_state_as_loaded(&pub->fi->disk))
        hide_bar();
    else
        notice_set_type(pub->mw->window, NOTICE_KEY, bar_type());
}

gint disk_watch_before_save() {
    if (disk_state_check(&pub->fi->disk, pub->fi->path, DISK_SINCE_LOADED) != DISK_CHANGED)
        return 0;
    // TRANSLATORS: Asked before saving; %s is the document's file name.
    gint answer = ask(_("'%s' was changed by another program since it was opened. Overwrite it?"));
    return answer == GTK_RESPONSE_YES ? 0 : -1;
}
