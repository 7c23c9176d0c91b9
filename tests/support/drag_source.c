// SPDX-License-Identifier: GPL-2.0-or-later
/* A bare GTK+ 2 window that drags the bytes of a file in the targets named on its command
 * line, for the drag-and-drop tests. It reports on standard output, one line each:
 * "ready" once shown, "begin" when a drag starts, "accepted" once a destination takes it,
 * "get TARGET" for every data request, "delete" when asked to delete a moved text, "end".
 *
 * drag_source [--copy-only] DATAFILE TARGET...
 */
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>

static gchar *drag_bytes;
static gsize drag_length;
static guint accept_timer;

static void report(const char *line) {
    printf("%s\n", line);
    fflush(stdout);
}

static gboolean on_map(GtkWidget *widget, GdkEvent *event, gpointer data) {
    (void)widget, (void)event, (void)data;
    report("ready");
    return FALSE;
}

/* The toolkit fills in the destination's answer without a signal; poll for it. */
static gboolean watch_acceptance(gpointer data) {
    GdkDragContext *context = data;
    if (!context->dest_window || !context->action)
        return TRUE;
    report("accepted");
    accept_timer = 0;
    return FALSE;
}

static void on_drag_begin(GtkWidget *widget, GdkDragContext *context, gpointer data) {
    (void)widget, (void)data;
    report("begin");
    accept_timer = g_timeout_add(10, watch_acceptance, context);
}

static void on_drag_end(GtkWidget *widget, GdkDragContext *context, gpointer data) {
    (void)widget, (void)context, (void)data;
    if (accept_timer)
        g_source_remove(accept_timer);
    accept_timer = 0;
    report("end");
}

static void on_drag_data_get(GtkWidget *widget, GdkDragContext *context,
                             GtkSelectionData *selection, guint info, guint time, gpointer data) {
    (void)widget, (void)context, (void)info, (void)time, (void)data;
    gchar *name = gdk_atom_name(selection->target);
    gchar *line = g_strconcat("get ", name, NULL);
    report(line);
    g_free(line);
    g_free(name);
    gtk_selection_data_set(selection, selection->target, 8, (const guchar *)drag_bytes,
                           (gint)drag_length);
}

static void on_drag_data_delete(GtkWidget *widget, GdkDragContext *context, gpointer data) {
    (void)widget, (void)context, (void)data;
    report("delete");
}

int main(int argc, char **argv) {
    gtk_init(&argc, &argv);
    int first = 1;
    GdkDragAction actions = GDK_ACTION_COPY | GDK_ACTION_MOVE;
    if (argc > 1 && strcmp(argv[1], "--copy-only") == 0) {
        actions = GDK_ACTION_COPY;
        first = 2;
    }
    if (argc < first + 2) {
        fprintf(stderr, "usage: %s [--copy-only] DATAFILE TARGET...\n", argv[0]);
        return 2;
    }
    if (!g_file_get_contents(argv[first], &drag_bytes, &drag_length, NULL)) {
        fprintf(stderr, "%s: can't read %s\n", argv[0], argv[first]);
        return 2;
    }
    gint n_targets = argc - first - 1;
    GtkTargetEntry *targets = g_new0(GtkTargetEntry, n_targets);
    for (gint i = 0; i < n_targets; i++) {
        targets[i].target = argv[first + 1 + i];
        targets[i].info = (guint)i;
    }

    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "drag source");
    gtk_window_set_default_size(GTK_WINDOW(window), 160, 120);
    gtk_window_move(GTK_WINDOW(window), 900, 600);
    GtkWidget *box = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(window), box);
    gtk_drag_source_set(box, GDK_BUTTON1_MASK, targets, n_targets, actions);
    g_free(targets);

    g_signal_connect(window, "map-event", G_CALLBACK(on_map), NULL);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    g_signal_connect(box, "drag-begin", G_CALLBACK(on_drag_begin), NULL);
    g_signal_connect(box, "drag-end", G_CALLBACK(on_drag_end), NULL);
    g_signal_connect(box, "drag-data-get", G_CALLBACK(on_drag_data_get), NULL);
    g_signal_connect(box, "drag-data-delete", G_CALLBACK(on_drag_data_delete), NULL);
    gtk_widget_show_all(window);
    gtk_main();
    g_free(drag_bytes);
    return 0;
}
