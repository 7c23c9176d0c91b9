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

gint recovery_ask_about(GtkWidget *parent, const gchar *question, const gchar *detail, gint safe,
                        const gchar *name, gint64 unix_seconds) {
    const std::string when = recovery_time_text(unix_seconds);
    GCharPtr text(g_strdup_printf(question, name, when.c_str()));
    GtkWidget *dialog = create_dialog_message_question(parent, "%s", text.get());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", detail);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), safe);
    const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    return response == GTK_RESPONSE_YES || response == GTK_RESPONSE_NO ? response
                                                                       : GTK_RESPONSE_CANCEL;
}

gint recovery_ask(GtkWidget *parent, const gchar *name, gint64 unix_seconds) {
    // TRANSLATORS: Asked at start-up about text that was typed but never saved before the
    // program ended (a crash, a logout); the first %s is the document's name, the second the
    // date and time of the draft.
    return recovery_ask_about(parent, _("Recover the unsaved text of '%s' from %s?"),
                              // TRANSLATORS: Beneath the question above; the buttons are No,
                              // Cancel and Yes.
                              _("No deletes the draft for good; Cancel keeps it for a later "
                                "start."),
                              GTK_RESPONSE_YES, name, unix_seconds);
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
