// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/dnd_commands.h"

#include "app/commands.h"
#include "app/config.h"
#include "app/document.h"
#include "app/spawn.h"
#include "base/dialog.h"
#include "base/gptr.h"
#include "base/i18n.h"
#include "base/state.h"

#include <string>
#include <vector>

namespace {

// A larger drop asks before it starts a process for each file.
constexpr size_t ASK_ABOVE_FILES = 10;
// The refused entries named in the message; the rest are counted.
constexpr size_t NAMED_REFUSALS = 10;

void dnd_open_here(const gchar *path) {
    if (check_text_modification() != 0)
        return;
    document_open(document_info_for_path(path));
}

gboolean dnd_many_files_accepted(GtkWidget *view, size_t count) {
    if (count <= ASK_ABOVE_FILES)
        return TRUE;
    const gint shown = gint(MIN(count, size_t(G_MAXINT)));
    // TRANSLATORS: Asked when many files are dropped at once; %d is their number (always
    // more than one). The buttons are No, Cancel and Yes.
    return run_dialog_message_question(gtk_widget_get_toplevel(view),
                                       ngettext("Open %d files, each in its own window?",
                                                "Open %d files, each in its own window?", shown),
                                       shown) == GTK_RESPONSE_YES;
}

} // namespace

void dnd_report_refused(GtkWidget *view, const std::vector<std::string> &refused) {
    std::string names;
    for (size_t i = 0; i < refused.size() && i < NAMED_REFUSALS; i++) {
        // A dropped entry may hold any bytes; the dialog needs UTF-8.
        GCharPtr shown(g_utf8_make_valid(refused[i].c_str(), -1));
        names += std::string("\n") + shown.get();
    }
    if (refused.size() > NAMED_REFUSALS) {
        const guint more = guint(refused.size() - NAMED_REFUSALS);
        // TRANSLATORS: Last line of the list of dropped names that were not opened; %u is
        // the number of names left out of it.
        GCharPtr rest(g_strdup_printf(ngettext("(and %u more)", "(and %u more)", more), more));
        names += std::string("\n") + rest.get();
    }
    // TRANSLATORS: After a drop of files from another computer or of non-file addresses, or
    // such an address named on the command line; the names follow, one per line.
    run_dialog_message(
        gtk_widget_get_toplevel(view), GTK_MESSAGE_ERROR, "%s%s",
        ngettext("Only local files can be opened. This was not opened:",
                 "Only local files can be opened. These were not opened:", refused.size()),
        names.c_str());
}

void dnd_open_files(GtkWidget *view, const UriList &list) {
    if (!list.refused.empty())
        dnd_report_refused(view, list.refused);
    if (list.paths.empty() || !dnd_many_files_accepted(view, list.paths.size()))
        return;
    for (size_t index = 0; index < list.paths.size(); index++) {
        const gchar *path = list.paths[index].c_str();
        if (index == 0) {
            dnd_open_here(path);
            continue;
        }
        if (index == 1)
            save_config_file();
        spawn_vellit(path);
    }
}
