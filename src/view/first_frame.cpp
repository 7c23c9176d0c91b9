// SPDX-License-Identifier: GPL-2.0-or-later
#include "view/first_frame.h"

#include <vector>

namespace {

// How long a view that is not drawn (hidden, or off screen) keeps the work waiting.
constexpr guint UNSEEN_MS = 300;
// Just after the toolkit's redraw, before its background layout of the lines below.
constexpr gint AFTER_FRAME_PRIORITY = GDK_PRIORITY_REDRAW + 1;

struct Task {
    void (*fn)(gpointer);
    gpointer data;
    GDestroyNotify destroy;
    WorkerOwner owner;
};

struct FirstFrameState {
    GtkWidget *view = nullptr; // the view whose expose handler is connected
    gulong expose_handler = 0;
    guint unseen_timer = 0;
    guint run_idle = 0;
    std::vector<Task> waiting; // for the next frame
    std::vector<Task> ready;   // their frame has been drawn

    // Work still waiting when the program ends is not done, but its data is released.
    ~FirstFrameState() {
        for (const std::vector<Task> *tasks : {&waiting, &ready})
            for (const Task &task : *tasks)
                if (task.destroy)
                    task.destroy(task.data);
    }
};
FirstFrameState frame;

void stop_waiting() {
    if (frame.view && frame.expose_handler)
        g_signal_handler_disconnect(frame.view, frame.expose_handler);
    if (frame.view)
        g_object_remove_weak_pointer(G_OBJECT(frame.view), (gpointer *)&frame.view);
    frame.view = nullptr;
    frame.expose_handler = 0;
    if (frame.unseen_timer)
        g_source_remove(frame.unseen_timer);
    frame.unseen_timer = 0;
}

// One task at a time, so that the main loop turns between them and a task's own loop (a wait
// for the frame) can go on before the next task runs.
gboolean run_tasks(gpointer) {
    if (!frame.ready.empty()) {
        const Task task = frame.ready.front();
        frame.ready.erase(frame.ready.begin());
        // Work for a document given up meanwhile is dropped.
        if (worker_owner_current(task.owner))
            task.fn(task.data);
        if (task.destroy)
            task.destroy(task.data);
    }
    if (!frame.ready.empty())
        return TRUE;
    frame.run_idle = 0;
    return FALSE;
}

// The frame has been drawn: what waited for it runs once the redraw is over.
void frame_done() {
    stop_waiting();
    frame.ready.insert(frame.ready.end(), frame.waiting.begin(), frame.waiting.end());
    frame.waiting.clear();
    if (!frame.run_idle)
        frame.run_idle = g_idle_add_full(AFTER_FRAME_PRIORITY, run_tasks, nullptr, nullptr);
}

gboolean cb_expose(GtkWidget *view, GdkEventExpose *event, gpointer) {
    if (event->window == gtk_text_view_get_window(GTK_TEXT_VIEW(view), GTK_TEXT_WINDOW_TEXT))
        frame_done();
    return FALSE;
}

gboolean cb_unseen(gpointer) {
    frame.unseen_timer = 0;
    frame_done();
    return FALSE;
}

void wait_for(GtkWidget *view) {
    if (frame.view == view)
        return;
    stop_waiting();
    frame.view = view;
    g_object_add_weak_pointer(G_OBJECT(view), (gpointer *)&frame.view);
    frame.expose_handler =
        g_signal_connect_after(view, "expose-event", G_CALLBACK(cb_expose), nullptr);
    frame.unseen_timer = g_timeout_add(UNSEEN_MS, cb_unseen, nullptr);
}

} // namespace

void first_frame_then(GtkWidget *view, void (*fn)(gpointer), gpointer data, GDestroyNotify destroy,
                      WorkerOwner owner) {
    g_return_if_fail(GTK_IS_TEXT_VIEW(view) && fn != nullptr);
    frame.waiting.push_back({fn, data, destroy, owner});
    wait_for(view);
}

void first_frame_first(GtkWidget *view, void (*fn)(gpointer), gpointer data, GDestroyNotify destroy,
                       WorkerOwner owner) {
    g_return_if_fail(GTK_IS_TEXT_VIEW(view) && fn != nullptr);
    frame.waiting.insert(frame.waiting.begin(), {fn, data, destroy, owner});
    wait_for(view);
}
