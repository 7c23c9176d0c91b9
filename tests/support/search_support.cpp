// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/search_support.h"

#include "support/editor_fixture.h"

#include <gdk/gdkkeysyms.h>
#include <memory>

namespace {

// Lets tests work a GTK dialog much as a user would, and read back its effect on a text buffer.
// Widgets are found by a depth-first walk that counts matches of a type, and text goes in as key
// events to the top-level window. Tags and selections are turned into strings of character offsets
// that are easy to compare. QuestionScript keeps a dialog track going by having each answered step
// add the one for the next run.
struct FindState {
    GType type;
    int index;
    GtkWidget *found = nullptr;
};

void find_in(GtkWidget *widget, FindState *state) {
    if (state->found)
        return;
    // The index goes down only on widgets of the wanted type, because && stops before the
    // decrement for others. With index 1 the first match makes it 0 and the second is taken.
    if (G_TYPE_CHECK_INSTANCE_TYPE(widget, state->type) && state->index-- == 0) {
        state->found = widget;
        return;
    }
    // Unlike gtk_container_foreach, forall also visits a container's internal children.
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget *child, gpointer data) { find_in(child, static_cast<FindState *>(data)); },
            state);
}

// Gives EditorTest's protected key helper to plain functions.
struct KeySender : EditorTest {
    static void key(GtkWidget *toplevel, guint keyval, guint mods = 0) {
        send_key_to(toplevel, keyval, mods);
    }
    void TestBody() override {}
};

} // namespace

GtkWidget *dialog_find_widget(GtkDialog *dialog, GType type, int index) {
    FindState state{type, index};
    find_in(GTK_WIDGET(dialog), &state);
    return state.found;
}

GtkWidget *dialog_labelled(GtkDialog *dialog, const char *text) {
    // Each turn walks the dialog again from the top, and the search ends once i passes the last
    // label.
    for (int i = 0;; ++i) {
        GtkWidget *label = dialog_find_widget(dialog, GTK_TYPE_LABEL, i);
        if (!label)
            return nullptr;
        // gtk_label_get_label keeps the mnemonic underscore, so "_Find" matches where "Find" would
        // not. A matching label without a mnemonic widget gives null.
        if (g_strcmp0(gtk_label_get_label(GTK_LABEL(label)), text) == 0)
            return gtk_label_get_mnemonic_widget(GTK_LABEL(label));
    }
}

// Reads the button's own flag, not that of its parents; a dialog without an OK button gives false.
bool dialog_ok_sensitive(GtkDialog *dialog) {
    GtkWidget *ok = gtk_dialog_get_widget_for_response(dialog, GTK_RESPONSE_OK);
    return ok && gtk_widget_get_sensitive(ok);
}

void dialog_type(GtkWidget *widget, const std::string &text) {
    GtkWidget *toplevel = gtk_widget_get_toplevel(widget);
    // Focus is grabbed only when it is elsewhere, so a second call goes on typing instead of
    // replacing the selected text.
    if (gtk_window_get_focus(GTK_WINDOW(toplevel)) != widget)
        gtk_widget_grab_focus(widget); // an entry taking the focus selects all its text
    for (const gchar *p = text.c_str(); *p; p = g_utf8_next_char(p)) {
        gunichar ch = g_utf8_get_char(p);
        KeySender::key(toplevel, ch == '\n' ? guint(GDK_Return) : gdk_unicode_to_keyval(ch));
    }
}

std::vector<std::string> tagged_ranges(GtkTextBuffer *buffer, const char *name) {
    GtkTextTag *tag = gtk_text_tag_table_lookup(gtk_text_buffer_get_tag_table(buffer), name);
    std::vector<std::string> out;
    if (!tag)
        return out;
    GtkTextIter iter;
    gtk_text_buffer_get_start_iter(buffer, &iter);
    // forward_to_tag_toggle may not return from the end iterator.
    while (!gtk_text_iter_is_end(&iter)) {
        // forward_to_tag_toggle passes over a toggle at the iterator itself, so a tag that begins
        // right here needs its own test. A tag on offsets 2 to 5 gives "2-5".
        if (!gtk_text_iter_begins_tag(&iter, tag) &&
            !gtk_text_iter_forward_to_tag_toggle(&iter, tag))
            break;
        gint start = gtk_text_iter_get_offset(&iter);
        gtk_text_iter_forward_to_tag_toggle(&iter, tag);
        out.push_back(std::to_string(start) + "-" +
                      std::to_string(gtk_text_iter_get_offset(&iter)));
    }
    return out;
}

// The bound comes first even when it lies after the cursor: a selection made backwards from 7 to 3
// gives "7-3".
std::string selection_marks(GtkTextBuffer *buffer) {
    GtkTextIter bound, cursor;
    gtk_text_buffer_get_iter_at_mark(buffer, &bound, gtk_text_buffer_get_selection_bound(buffer));
    gtk_text_buffer_get_iter_at_mark(buffer, &cursor, gtk_text_buffer_get_insert(buffer));
    return std::to_string(gtk_text_iter_get_offset(&bound)) + "-" +
           std::to_string(gtk_text_iter_get_offset(&cursor));
}

QuestionScript::QuestionScript(GtkTextBuffer *buffer, std::vector<gint> responses)
    : buffer_(buffer), responses_(std::move(responses)) {
    track_.add(answer_run());
}

// One run of a message dialog; the next run is answered by the step this one adds.
ScriptStep QuestionScript::answer_run() {
    // Shared by both lambdas: the first stores the dialog it found, and the second answers that
    // same one.
    auto dialog = std::make_shared<GtkWidget *>(nullptr);
    return {[dialog] {
                *dialog = find_shown_dialog(
                    [](GtkWidget *w) { return GTK_IS_MESSAGE_DIALOG(w) && dialog_running(w); });
                return *dialog != nullptr;
            },
            [this, dialog] {
                seen_selections.push_back(selection_marks(buffer_));
                SeenDialog seen;
                describe_dialog(*dialog, &seen);
                seen_texts.push_back(seen.text);
                // Added before the response is sent, so a step is already waiting if the caller
                // runs a dialog again.
                track_.add(answer_run());
                // A run past the end of the script is closed, so that the test fails instead
                // of hanging.
                if (next_ >= responses_.size()) {
                    seen_texts.back() += " (unexpected)";
                    gtk_dialog_response(GTK_DIALOG(*dialog), GTK_RESPONSE_CANCEL);
                    return;
                }
                gtk_dialog_response(GTK_DIALOG(*dialog), responses_[next_++]);
            }};
}
