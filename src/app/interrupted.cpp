// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/interrupted.h"

#include "app/dialog.h"
#include "app/gptr.h"
#include "app/i18n.h"
#include "app/recovery.h"
#include "app/state.h"
#include "file/saveguard.h"

#include <string>

namespace {

gint ask(GtkWidget *parent, const gchar *name, gint64 unix_seconds) {
    // TRANSLATORS: Asked at start-up after a save was cut short (by a crash or a power
    // failure); the first %s is the file's name, the second the date and time of the save.
    return recovery_ask_about(
        parent, _("Saving '%s' was interrupted at %s. Put back the text the file had before?"),
        name, unix_seconds);
}

void offer(SaveguardCopy &copy) {
    GCharPtr name(g_filename_display_name(copy.target.c_str()));
    switch (ask(pub->mw->window, name.get(), copy.time)) {
    case GTK_RESPONSE_YES: {
        GErrorOut error;
        // On failure the copy stays, to be offered again.
        if (!saveguard_restore(copy, error.out()))
            // TRANSLATORS: The first %s is the file's name, the second the reason.
            run_dialog_message(pub->mw->window, GTK_MESSAGE_ERROR,
                               _("Can't put back the old text of '%s': %s"), name.get(),
                               error->message);
        break;
    }
    case GTK_RESPONSE_NO:
        saveguard_forget(copy.file);
        break;
    default:
        break; // this process's own now: asked again by a start after it ends
    }
}

} // namespace

void interrupted_offer() {
    GErrorOut error;
    const std::string folder = saveguard_folder(error.out());
    if (folder.empty())
        return;
    for (SaveguardCopy &copy : saveguard_sweep(folder)) {
        // Another start may have taken it meanwhile.
        if (!saveguard_adopt(copy, folder, statedir_own_stamp(), nullptr))
            continue;
        // Killed before the file was touched, or after it was complete: nothing to ask.
        if (saveguard_file_state(copy) != SAVEGUARD_FILE_OTHER)
            saveguard_forget(copy.file);
        else
            offer(copy);
    }
}
