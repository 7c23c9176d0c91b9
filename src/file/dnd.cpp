// SPDX-License-Identifier: GPL-2.0-or-later
// Drops onto the view: lists of files go to the handler given at init, text is left to the
// view's own handler after the undo history has been prepared for it.
#include "file/dnd.h"

#include "base/gptr.h"
#include "file/urilist.h"
#include "view/keyval.h"
#include "view/undo.h"

#include <array>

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

struct DndState {
    // A drop from another program delivers its data twice; only the first one acts.
    gboolean second_delivery = FALSE;
    DndFilesHandler open_files = nullptr;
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
        if (dnd.open_files)
            dnd.open_files(view, urilist_read(reinterpret_cast<const gchar *>(bytes), gsize(len)));
        return;
    }
    dnd_prepare_text_drop(context, data, info);
}

} // namespace

void dnd_init(GtkWidget *view, DndFilesHandler open_files) {
    g_return_if_fail(GTK_IS_TEXT_VIEW(view));
    dnd.open_files = open_files;
    dnd_set_targets(view);
    g_signal_connect(view, "drag_data_received", G_CALLBACK(cb_drag_data_received), nullptr);
    g_signal_connect(view, "drag_motion", G_CALLBACK(cb_drag_motion), nullptr);
}
