// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/recovery.h"

#include "app/dialog.h"
#include "app/gptr.h"
#include "app/i18n.h"

std::string recovery_time_text(gint64 unix_seconds) {
    GDateTime *local = g_date_time_new_from_unix_local(unix_seconds);
    if (!local)
        return std::to_string(unix_seconds);
    GCharPtr text(g_date_time_format(local, "%x %X"));
    g_date_time_unref(local);
    return text ? text.get() : std::to_string(unix_seconds);
}

gint recovery_ask_about(GtkWidget *parent, const gchar *question, const gchar *name,
                        gint64 unix_seconds) {
    const std::string when = recovery_time_text(unix_seconds);
    const gint response = run_dialog_message_question(parent, question, name, when.c_str());
    return response == GTK_RESPONSE_YES || response == GTK_RESPONSE_NO ? response
                                                                       : GTK_RESPONSE_CANCEL;
}

gint recovery_ask(GtkWidget *parent, const gchar *name, gint64 unix_seconds) {
    return recovery_ask_about(parent, _("Recover the unsaved text of '%s' from %s?"), name,
                              unix_seconds);
}

void recovery_report_unusable(GtkWidget *parent, const gchar *reason, const std::string &aside) {
    if (aside.empty()) {
        run_dialog_message(parent, GTK_MESSAGE_ERROR, "%s", reason);
        return;
    }
    GCharPtr shown(g_filename_display_name(aside.c_str()));
    GCharPtr text(g_strdup_printf(_("%s\nIt has been kept as %s."), reason, shown.get()));
    run_dialog_message(parent, GTK_MESSAGE_ERROR, "%s", text.get());
}
