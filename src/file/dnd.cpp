// SPDX-License-Identifier: GPL-2.0-or-later
// Drops onto the view: lists of files are opened, text is left to the view's own handler
// after the undo history has been prepared for it.
#include "file/dnd.h"

#include "app/commands.h"
#include "app/config.h"
#include "app/dialog.h"
#include "app/gptr.h"
#include "app/i18n.h"
#include "app/spawn.h"
#include "app/state.h"
#include "app/window.h"
#include "file/file.h"
#include "file/urilist.h"
#include "view/keyval.h"
#include "view/undo.h"

#include <array>
#include <string>
#include <utility>

namespace {

struct DropTarget {
    const char *name;
    guint info;
};

// The toolkit takes the first of these that a drag offers, so text comes as UTF8_STRING
// whenever the source has it.
constexpr std::array<DropTarget, 4> drop_targets = {{
    {"UTF8_STRING", DND_INFO_UTF8_STRING},
    {"COMPOUND_TEXT", DND_INFO_COMPOUND_TEXT},
    {"text/plain", DND_INFO_TEXT_PLAIN},
    {"text/uri-list", DND_INFO_URI_LIST},
}};

// A larger drop asks before it starts a process for each file.
constexpr size_t ASK_ABOVE_FILES = 10;
// The refused entries named in the message; the rest are counted.
constexpr size_t NAMED_REFUSALS = 10;

struct DndState {
    // A drop from another program delivers its data twice; only the first one acts.
    gboolean second_delivery = FALSE;
};

DndState dnd;

void dnd_set_targets(GtkWidget *view) {
    std::array<GtkTargetEntry, drop_targets.size()> entries{};
    for (size_t i = 0; i < drop_targets.size(); i++) {
        // The toolkit copies the names and never writes to them.
        entries[i].target = const_cast<gchar *>(drop_targets[i].name);
        entries[i].flags = 0;
        entries[i].info = drop_targets[i].info;
    }
    gtk_drag_dest_set(view, GTK_DEST_DEFAULT_ALL, entries.data(), gint(entries.size()),
                      GDK_ACTION_COPY);
}

gboolean dnd_atom_is(GdkAtom atom, const char *name) {
    GCharPtr atom_name(gdk_atom_name(atom));
    return atom_name && g_ascii_strcasecmp(atom_name.get(), name) == 0;
}

gboolean dnd_offers(GdkDragContext *context, const char *name) {
    for (GList *l = gdk_drag_context_list_targets(context); l; l = l->next)
        if (dnd_atom_is(GDK_POINTER_TO_ATOM(l->data), name))
            return TRUE;
    return FALSE;
}

// True when this delivery repeats the one before and must have no effect. A drag from a
// text view, this one included, stays out of the count: the toolkit drops its second
// delivery itself.
gboolean dnd_is_repeated_delivery(GdkDragContext *context) {
    GList *targets = gdk_drag_context_list_targets(context);
    if (targets && dnd_atom_is(GDK_POINTER_TO_ATOM(targets->data), "GTK_TEXT_BUFFER_CONTENTS"))
        return FALSE;
    dnd.second_delivery = !dnd.second_delivery;
    return !dnd.second_delivery;
}

DocumentInfoPtr dnd_document_for(gchar *path) {
    DocumentInfoPtr fi(document_info_new());
    fi->path = path;
    if (pub->fi->forced)
        fi->charset = g_strdup(pub->fi->charset);
    fi->forced = pub->fi->forced;
    return fi;
}

void dnd_open_here(GtkWidget *view, const gchar *path) {
    if (check_text_modification() != 0)
        return;
    DocumentInfoPtr fi = dnd_document_for(g_strdup(path));
    if (file_open_real(view, fi.get()) != 0)
        return;
    document_info_make_current(std::move(fi));
    undo_clear_all(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)));
    set_main_window_title();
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

void dnd_open_files(GtkWidget *view, const gchar *bytes, gsize len) {
    UriList list = urilist_read(bytes, len);
    if (!list.refused.empty())
        dnd_report_refused(view, list.refused);
    if (list.paths.empty() || !dnd_many_files_accepted(view, list.paths.size()))
        return;
    for (size_t index = 0; index < list.paths.size(); index++) {
        const gchar *path = list.paths[index].c_str();
        if (index == 0) {
            dnd_open_here(view, path);
            continue;
        }
        if (index == 1)
            save_config_file();
        spawn_vellit(path);
    }
}

void dnd_prepare_text_drop(GdkDragContext *context, GtkSelectionData *data, guint info) {
    clear_current_keyval();
    undo_set_sequency(FALSE);
    if (info == DND_INFO_UTF8_STRING) {
        // Finished as a move: the source deletes the text, and both changes undo together.
        // The toolkit deletes at any source on request, so one that allows only copying
        // keeps its text.
        undo_set_sequency_reserve();
        if (context->actions & GDK_ACTION_MOVE)
            context->action = GDK_ACTION_MOVE;
    } else if (info == DND_INFO_TEXT_PLAIN) {
        const guchar *bytes = gtk_selection_data_get_data(data);
        if (bytes && gtk_selection_data_get_length(data) >= 0 &&
            g_utf8_validate(reinterpret_cast<const gchar *>(bytes), -1, nullptr))
            data->type = gdk_atom_intern_static_string("UTF8_STRING");
    }
}

gboolean cb_drag_motion(GtkWidget *, GdkDragContext *context, gint, gint, guint) {
    return dnd_offers(context, "text/uri-list");
}

void cb_drag_data_received(GtkWidget *view, GdkDragContext *context, gint, gint,
                           GtkSelectionData *data, guint info, guint) {
    if (dnd_is_repeated_delivery(context)) {
        g_signal_stop_emission_by_name(view, "drag_data_received");
        return;
    }
    const guchar *bytes = gtk_selection_data_get_data(data);
    const gint len = gtk_selection_data_get_length(data);
    if (bytes && len >= 0 && info == DND_INFO_URI_LIST) {
        dnd_open_files(view, reinterpret_cast<const gchar *>(bytes), gsize(len));
        return;
    }
    dnd_prepare_text_drop(context, data, info);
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

void dnd_init(GtkWidget *view) {
    g_return_if_fail(GTK_IS_TEXT_VIEW(view));
    dnd_set_targets(view);
    g_signal_connect(view, "drag_data_received", G_CALLBACK(cb_drag_data_received), nullptr);
    g_signal_connect(view, "drag_motion", G_CALLBACK(cb_drag_motion), nullptr);
}
