// SPDX-License-Identifier: GPL-2.0-or-later
// Another program's changes to the open file: looked for when the main window gains the focus
// and before each save.
#include "app/disk_watch.h"

#include "app/document.h"
#include "base/dialog.h"
#include "base/gptr.h"
#include "base/i18n.h"
#include "base/state.h"
#include "file/disk_state.h"
#include "file/filename.h"
#include "view/priority.h"
#include "view/view.h"

namespace {

struct WatchState {
    guint idle = 0;
    bool asking = false;
};
WatchState watch;

gint ask(const gchar *format) {
    GCharPtr name(get_file_basename(pub->fi->path, FALSE));
    watch.asking = true;
    gint answer = run_dialog_message_question(pub->mw->window, format, name.get());
    watch.asking = false;
    return answer;
}

void offer_reload() {
    const gboolean modified = gtk_text_buffer_get_modified(pub->mw->buffer);
    // TRANSLATORS: %s is the document's file name. The buttons are No, Cancel and Yes; the
    // longer question is asked when the document has unsaved changes.
    gint answer = modified ? ask(_("'%s' was changed by another program. Reload it? The changes "
                                   "in this window would be replaced; Undo brings them back."))
                           : ask(_("'%s' was changed by another program. Reload it?"));
    // Either way the title shows the file as it is now.
    if (answer != GTK_RESPONSE_YES || document_reload() != 0)
        force_call_cb_modified_changed(pub->mw->view);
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
        offer_reload();
        break;
    case DISK_MISSING:
        force_call_cb_modified_changed(pub->mw->view);
        break;
    case DISK_SAME:
        break;
    }
}

gint disk_watch_before_save() {
    if (disk_state_check(&pub->fi->disk, pub->fi->path, DISK_SINCE_LOADED) != DISK_CHANGED)
        return 0;
    // TRANSLATORS: Asked before saving; %s is the document's file name.
    gint answer = ask(_("'%s' was changed by another program since it was opened. Overwrite it?"));
    return answer == GTK_RESPONSE_YES ? 0 : -1;
}
