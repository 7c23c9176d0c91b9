// SPDX-License-Identifier: GPL-2.0-or-later
#include "file/recent_later.h"

#include "base/gptr.h"
#include "base/i18n.h"
#include "base/notice.h"
#include "base/toplevel.h"
#include "base/worker.h"
#include "file/recent.h"
#include "view/first_frame.h"

#include <string>

namespace {

struct RecentLaterState {
    GtkWidget *window = nullptr; // where a failure is told
    bool failure_told = false;
};
RecentLaterState later;

void cb_failed(const gchar *reason) {
    if (later.failure_told)
        return;
    later.failure_told = true;
    notice_show(later.window, "recent", GTK_MESSAGE_WARNING,
                // TRANSLATORS: A notice above the text; %s is the system's reason.
                _("The list of recently used files cannot be written: %s"), reason);
}

void add_now(gpointer path) {
    // The toolkit's setting, as its own recent manager reads it.
    gint max_age = 30;
    g_object_get(gtk_settings_get_default(), "gtk-recent-files-max-age", &max_age, nullptr);
    recent_add_file(static_cast<const gchar *>(path), max_age, cb_failed);
}

} // namespace

void recent_later_add(GtkWidget *view, const gchar *path) {
    g_return_if_fail(GTK_IS_TEXT_VIEW(view) && path != nullptr);
    later.window = GTK_WIDGET(toplevel_window(view));
    first_frame_then(view, add_now, g_strdup(path), g_free, worker_document());
}
