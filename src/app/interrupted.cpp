// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/interrupted.h"

#include "app/recovery.h"
#include "base/dialog.h"
#include "base/gptr.h"
#include "base/i18n.h"
#include "base/notice.h"
#include "base/state.h"
#include "file/saveguard.h"

#include <string>

namespace {

constexpr char ANSWERS[] =
    // TRANSLATORS: Beneath each question about a save that was cut short; the buttons are No,
    // Cancel and Yes.
    N_("No deletes the copy of the old text for good; Cancel keeps it for a later start.");

void put_back(const SaveguardCopy &copy, const gchar *name) {
    GErrorOut error;
    // On failure the copy stays, to be offered again.
    if (!saveguard_restore(copy, error.out()))
        // TRANSLATORS: The first %s is the file's name, the second the reason.
        run_dialog_message(pub->mw->window, GTK_MESSAGE_ERROR,
                           _("Can't put back the old text of '%s': %s"), name, error->message);
}

// Something other than a file is at the path now: nothing is written there, and the copy is
// kept aside for the user, never offered again.
void report_not_regular(const SaveguardCopy &copy, const gchar *name) {
    GErrorOut error;
    const StateFile aside = saveguard_set_aside(copy, error.out());
    // TRANSLATORS: %s is the file's name; a save of it was cut short, and something other
    // than a regular file (a folder, a FIFO, a link) is in its place now.
    GCharPtr reason(g_strdup_printf(_("The old text of '%s' cannot be put back: it is no "
                                      "longer a regular file."),
                                    name));
    GCharPtr text(error ? g_strconcat(reason.get(), "\n", error->message, nullptr)
                        : g_strdup(reason.get()));
    recovery_report_unusable(pub->mw->window, text.get(), aside);
}

// The question, told that the file has changed since or is gone where state says so; over a
// changed file Cancel is the default, as Yes would replace newer text.
gint ask(GtkWidget *parent, SaveguardFileState state, const gchar *name, gint64 unix_seconds) {
    switch (state) {
    case SAVEGUARD_FILE_CHANGED:
        // Yes would replace the newer text: Enter keeps everything as it is.
        return recovery_ask_about(
            parent,
            // TRANSLATORS: Asked at start-up after a save was cut short (by a crash or a power
            // failure) when the file has been written since; the first %s is the file's name,
            // the second the date and time of the save.
            _("Saving '%s' was interrupted at %s, and the file has been changed since. Put back "
              "the text the file had before?"),
            // TRANSLATORS: Beneath the question above; the buttons are No, Cancel and Yes.
            _("Putting it back replaces what the file holds now. No deletes the copy of the old "
              "text for good; Cancel keeps it for a later start."),
            GTK_RESPONSE_CANCEL, name, unix_seconds);
    case SAVEGUARD_FILE_GONE:
        return recovery_ask_about(
            parent,
            // TRANSLATORS: As above, when the file has been deleted since.
            _("Saving '%s' was interrupted at %s, and the file no longer exists. Put back the "
              "text the file had before?"),
            _(ANSWERS), GTK_RESPONSE_YES, name, unix_seconds);
    default:
        return recovery_ask_about(
            parent,
            // TRANSLATORS: Asked at start-up after a save was cut short (by a crash or a power
            // failure); the first %s is the file's name, the second the date and time of the
            // save.
            _("Saving '%s' was interrupted at %s. Put back the text the file had before?"),
            _(ANSWERS), GTK_RESPONSE_YES, name, unix_seconds);
    }
}

void offer(SaveguardCopy &copy, SaveguardFileState state) {
    GCharPtr name(g_filename_display_name(copy.target.c_str()));
    if (state == SAVEGUARD_FILE_NOT_REGULAR) {
        report_not_regular(copy, name.get());
        return;
    }
    switch (ask(pub->mw->window, state, name.get(), copy.time)) {
    case GTK_RESPONSE_YES:
        put_back(copy, name.get());
        break;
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
    const StateFolder folder = saveguard_folder(error.out());
    if (folder.empty()) {
        // A folder that exists but is refused may hold what a save left: the user is told.
        if (g_error_matches(error.get(), G_FILE_ERROR, G_FILE_ERROR_PERM))
            notice_show(pub->mw->window, "state-folder", GTK_MESSAGE_WARNING, "%s", error->message);
        return;
    }
    for (SaveguardCopy &copy : saveguard_sweep(folder)) {
        // Another start may have taken it meanwhile.
        if (!saveguard_adopt(copy, statedir_own_stamp(), nullptr))
            continue;
        const SaveguardFileState state = saveguard_file_state(copy);
        // Killed before the file was touched, or after it was complete: nothing to ask.
        if (state == SAVEGUARD_FILE_OLD || state == SAVEGUARD_FILE_NEW)
            saveguard_forget(copy.file);
        else
            offer(copy, state);
    }
}
