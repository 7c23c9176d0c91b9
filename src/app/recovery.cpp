// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/recovery.h"

#include "base/dialog.h"
#include "base/gptr.h"
#include "base/i18n.h"
#include "file/filename.h"

#include <map>

namespace {

// At most this many drafts are named in the question; the rest are counted.
constexpr size_t LISTED = 12;

// Runs a question with its text beneath, Enter giving safe.
gint run_question(GtkWidget *parent, const gchar *text, const gchar *detail, gint safe) {
    GtkWidget *dialog = create_dialog_message_question(parent, "%s", text);
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", detail);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), safe);
    const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    return response == GTK_RESPONSE_YES || response == GTK_RESPONSE_NO ? response
                                                                       : GTK_RESPONSE_CANCEL;
}

} // namespace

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
    return run_question(parent, text.get(), detail, safe);
}

gint recovery_ask(GtkWidget *parent, const gchar *name, gint64 unix_seconds, bool file_changed) {
    // TRANSLATORS: Beneath the question about an unsaved text; the buttons are No, Cancel and
    // Yes.
    const gchar *answers = _("No deletes the draft for good; Cancel keeps it for a later start.");
    GCharPtr detail(file_changed
                        ? g_strconcat(
                              // TRANSLATORS: Before the line above, when another program has
                              // written the file since the unsaved text was read from it.
                              _("The file has been changed by another program since this text "
                                "was read from it: saving the text asks first."),
                              " ", answers, nullptr)
                        : g_strdup(answers));
    // TRANSLATORS: Asked at start-up about text that was typed but never saved before the
    // program ended (a crash, a logout); the first %s is the document's name, the second the
    // date and time of the draft.
    return recovery_ask_about(parent, _("Recover the unsaved text of '%s' from %s?"), detail.get(),
                              GTK_RESPONSE_YES, name, unix_seconds);
}

std::vector<std::string> recovery_item_names(const std::vector<RecoveryItem> &items) {
    std::vector<std::string> names;
    std::map<std::string, int> seen;
    for (const RecoveryItem &item : items) {
        GCharPtr name(get_file_basename(item.has_path ? item.path.c_str() : nullptr, FALSE));
        names.push_back(name.get());
        seen[name.get()]++;
    }
    for (size_t i = 0; i < items.size(); i++) {
        if (!items[i].has_path || seen[names[i]] < 2)
            continue;
        GCharPtr dir(g_path_get_dirname(items[i].path.c_str()));
        GCharPtr shown(g_filename_display_name(dir.get()));
        // TRANSLATORS: A file's name and, in parentheses, its folder: in the list of unsaved
        // texts, where two files of the same name are listed.
        GCharPtr both(g_strdup_printf(_("%s (%s)"), names[i].c_str(), shown.get()));
        names[i] = both.get();
    }
    return names;
}

gint recovery_ask_many(GtkWidget *parent, const std::vector<RecoveryItem> &items) {
    const std::vector<std::string> names = recovery_item_names(items);
    std::string list;
    for (size_t i = 0; i < names.size() && i < LISTED; i++) {
        const std::string when = recovery_time_text(items[i].time);
        GCharPtr line(g_strdup_printf(items[i].file_changed
                                          // TRANSLATORS: One line of the list of unsaved texts, for
                                          // a file that another program has written since: the
                                          // document's name, then the draft's date and time.
                                          ? _("%s, from %s (the file has been changed since)")
                                          // TRANSLATORS: One line of the list of unsaved texts: the
                                          // document's name, then the date and time of its draft.
                                          : _("%s, from %s"),
                                      names[i].c_str(), when.c_str()));
        list += std::string(line.get()) + "\n";
    }
    if (names.size() > LISTED) {
        const gulong more = gulong(names.size() - LISTED);
        // TRANSLATORS: Ends the list of unsaved texts when it is too long to show whole.
        GCharPtr line(g_strdup_printf(ngettext("and %lu more", "and %lu more", more), more));
        list += std::string(line.get()) + "\n";
    }
    const gulong count = gulong(items.size());
    GCharPtr text(g_strdup_printf(
        // TRANSLATORS: Asked at start-up when the program ended (a crash, a logout) with several
        // windows of unsaved text; %lu is how many. The drafts are listed beneath.
        ngettext("Recover %lu unsaved text?", "Recover %lu unsaved texts?", count), count));
    // TRANSLATORS: Beneath the list of unsaved texts; the buttons are No, Cancel and Yes, and
    // Yes opens each text in a window of its own.
    list += std::string("\n") + _("Yes opens each in a window of its own. No deletes the drafts "
                                  "for good; Cancel keeps them for a later start.");
    return run_question(parent, text.get(), list.c_str(), GTK_RESPONSE_YES);
}

void recovery_report_unusable(GtkWidget *parent, const gchar *reason, const StateFile &aside) {
    if (aside.empty()) {
        run_dialog_message(parent, GTK_MESSAGE_ERROR, "%s", reason);
        return;
    }
    GCharPtr shown(g_filename_display_name(aside.path().c_str()));
    GCharPtr text(g_strdup_printf(_("%s\nIt has been kept as %s."), reason, shown.get()));
    run_dialog_message(parent, GTK_MESSAGE_ERROR, "%s", text.get());
}
