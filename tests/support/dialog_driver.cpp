// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/dialog_driver.h"

#include <algorithm>
#include <gtest/gtest.h>

// Feeds scripted steps to dialogs from the GLib main loop. Adding a step starts one shared 20 ms
// timer; its tick looks at each registered track and, when the first step is ready, queues an idle
// call that takes the step off and runs it. Tracks enter themselves in the list when built and
// leave it when destroyed, so the list owns nothing. The timer ends itself once no track has work,
// and the next added step starts it again.
struct DialogDriver {
    static std::vector<DialogTrack *> &tracks() {
        // Built on first use, so that a DialogTrack at namespace scope in another file can
        // register during static initialization, whatever the order of the files.
        static std::vector<DialogTrack *> all;
        return all;
    }
    static guint timer;

    static void start() {
        if (!timer)
            timer = g_timeout_add(20, tick, nullptr);
    }

    static bool head_ready(DialogTrack *track) {
        if (track->steps_.empty())
            return false;
        const ScriptStep &step = track->steps_.front();
        return !step.ready || step.ready();
    }

    static void time_out(DialogTrack *track) {
        ADD_FAILURE() << "a dialog step did not come about; " << track->steps_.size()
                      << " steps left";
        track->steps_.clear();
        // Dropped before the cancelling step is added; otherwise that step would itself be timed
        // out at a later tick.
        track->deadline_ = 0;
        track->add(cancel_step(track));
    }

    // Cancels what is shown, again at each tick until nothing is.
    static ScriptStep cancel_step(DialogTrack *track) {
        // 20000 microseconds is one period of the timer. The pause gives cancelled dialogs time to
        // close before the next pass counts what is still mapped.
        const gint64 next_tick = g_get_monotonic_time() + 20000;
        return {[next_tick] { return g_get_monotonic_time() >= next_tick; },
                [track] {
                    if (cancel_shown_dialogs() > 0)
                        track->add(cancel_step(track));
                }};
    }

    static gboolean tick(gpointer) {
        bool busy = false;
        for (DialogTrack *track : tracks()) {
            busy = busy || track->acting_ || track->idle_ || !track->steps_.empty();
            if (track->acting_ || track->idle_ || track->steps_.empty())
                continue;
            // A step is queued as an idle call instead of being run here: GLib does not dispatch a
            // source again while its callback is running, so a dialog run inside this callback
            // would stop the timer for every track.
            if (track->deadline_ && g_get_monotonic_time() > track->deadline_)
                time_out(track);
            else if (head_ready(track))
                track->idle_ = g_idle_add(run_steps, track);
        }
        // Zeroed together with returning FALSE, which removes the source, so that start() makes a
        // new timer for the next step.
        if (!busy)
            timer = 0;
        return busy;
    }

    // Runs one step per call, so that the main loop runs between steps; a step that runs a
    // dialog holds only its own track.
    static gboolean run_steps(gpointer data) {
        auto *track = static_cast<DialogTrack *>(data);
        // Asked again because the steps may have been cleared, or the dialog closed, since the
        // call was queued.
        if (!head_ready(track)) {
            track->idle_ = 0;
            return FALSE;
        }
        // Taken out of the queue before it runs, so that its act may add steps or clear the track
        // without destroying the function being executed.
        ScriptStep step = std::move(track->steps_.front());
        track->steps_.pop_front();
        track->acting_ = true;
        if (step.act)
            step.act();
        track->acting_ = false;
        if (head_ready(track))
            return TRUE;
        track->idle_ = 0;
        return FALSE;
    }
};

guint DialogDriver::timer = 0;

DialogTrack::DialogTrack() {
    DialogDriver::tracks().push_back(this);
}

DialogTrack::~DialogTrack() {
    auto &all = DialogDriver::tracks();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    // A queued idle call holds a bare pointer to this track and must not run after it is gone.
    if (idle_)
        g_source_remove(idle_);
}

void DialogTrack::add(ScriptStep step) {
    steps_.push_back(std::move(step));
    DialogDriver::start();
}

void DialogTrack::add(std::vector<ScriptStep> steps) {
    for (ScriptStep &s : steps)
        add(std::move(s));
}

void DialogTrack::set_time_limit(int timeout_ms) {
    // The monotonic clock counts microseconds: 15000 ms becomes 15,000,000, widened to 64 bits
    // before multiplying. A later call replaces the limit.
    deadline_ = g_get_monotonic_time() + gint64(timeout_ms) * 1000;
}

void DialogTrack::clear() {
    steps_.clear();
    deadline_ = 0;
}

GtkWidget *find_shown_dialog(const std::function<bool(GtkWidget *)> &accept) {
    GtkWidget *found = nullptr;
    GList *toplevels = gtk_window_list_toplevels();
    for (GList *l = toplevels; l && !found; l = l->next) {
        GtkWidget *w = GTK_WIDGET(l->data);
        if (GTK_IS_DIALOG(w) && gtk_widget_get_mapped(w) && (!accept || accept(w)))
            found = w;
    }
    g_list_free(toplevels);
    return found;
}

bool dialog_running(GtkWidget *dialog) {
    return gtk_window_get_modal(GTK_WINDOW(dialog));
}

void describe_dialog(GtkWidget *dialog, SeenDialog *seen) {
    seen->seen = true;
    const gchar *title = gtk_window_get_title(GTK_WINDOW(dialog));
    seen->title = title ? title : "";
    if (GTK_IS_MESSAGE_DIALOG(dialog)) {
        gchar *text = nullptr;
        g_object_get(dialog, "text", &text, nullptr);
        seen->text = text ? text : "";
        g_free(text);
        gchar *detail = nullptr;
        g_object_get(dialog, "secondary-text", &detail, nullptr);
        seen->detail = detail ? detail : "";
        g_free(detail);
    }
    seen->buttons.clear();
    if (GTK_IS_DIALOG(dialog))
        seen->buttons = button_labels(gtk_dialog_get_action_area(GTK_DIALOG(dialog)));
}

std::vector<std::string> button_labels(GtkWidget *box) {
    std::vector<std::string> labels;
    GList *children = gtk_container_get_children(GTK_CONTAINER(box));
    for (GList *l = children; l; l = l->next) {
        if (!GTK_IS_BUTTON(l->data))
            continue;
        GtkButton *button = GTK_BUTTON(l->data);
        const gchar *label = gtk_button_get_label(button);
        GtkStockItem item;
        // A stock button's label is its stock id, such as "gtk-cancel"; the lookup gives the text
        // shown instead.
        if (label && gtk_button_get_use_stock(button) && gtk_stock_lookup(label, &item))
            label = item.label;
        labels.insert(labels.begin(), label ? label : "");
    }
    g_list_free(children);
    return labels;
}

int cancel_shown_dialogs() {
    std::vector<GtkWidget *> shown;
    GList *toplevels = gtk_window_list_toplevels();
    for (GList *l = toplevels; l; l = l->next)
        if (GTK_IS_DIALOG(l->data) && gtk_widget_get_mapped(GTK_WIDGET(l->data)))
            shown.push_back(GTK_WIDGET(l->data));
    g_list_free(toplevels);
    // Answered only after the list has been walked, since a response may open or destroy windows.
    for (GtkWidget *dialog : shown)
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    return int(shown.size());
}
