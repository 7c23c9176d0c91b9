// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/editor_fixture.h"

#include "app/document.h"
#include "app/startup.h"
#include "app/window.h"
#include "base/gptr.h"
#include "base/menu_items.h"
#include "base/notice.h"
#include "support/dialog_script.h"
#include "support/temp_dir.h"
#include "view/keyval.h"
#include "view/longline.h"
#include "view/undo.h"
#include "view/view.h"

#include <gdk/gdkkeysyms.h>
#include <set>

namespace {

DialogTrack answers;
std::set<GtkWidget *> answered; // dialogs already answered (a question may be run again)

// Runs when an answered dialog is destroyed. A later dialog may be allocated at the same address
// and would be passed over if the old pointer stayed in the set.
void forget_dialog(gpointer data, GObject *) {
    answered.erase(static_cast<GtkWidget *>(data));
}

// A modal dialog shown that no earlier answer took.
GtkWidget *find_new_dialog() {
    return find_shown_dialog([](GtkWidget *w) { return dialog_running(w) && !answered.count(w); });
}

// Builds a step from a test that looks for the dialog and an action that answers it. The two
// closures share one heap-held pointer, through which the test hands the dialog it found to the
// action.
ScriptStep answer_step(gint response, std::function<void(GtkDialog *)> act,
                       std::shared_ptr<SeenDialog> seen) {
    auto dialog = std::make_shared<GtkWidget *>(nullptr);
    return {[dialog] {
                *dialog = find_new_dialog();
                return *dialog != nullptr;
            },
            [dialog, response, act, seen] {
                // Marked before act and the response: either may run the main loop, and a search
                // made from there must not find this dialog again.
                answered.insert(*dialog);
                g_object_weak_ref(G_OBJECT(*dialog), forget_dialog, *dialog);
                // Recorded before act, so that seen holds the dialog as it appeared and not as act
                // left it.
                describe_dialog(*dialog, seen.get());
                if (act)
                    act(GTK_DIALOG(*dialog));
                if (response != GTK_RESPONSE_NONE)
                    gtk_dialog_response(GTK_DIALOG(*dialog), response);
            }};
}

// Takes the first key the layout offers for keyval; the code and group are both 0 when the layout
// has none.
guint keycode_for(guint keyval, gint *group) {
    GdkKeymapKey *keys = nullptr;
    gint n = 0;
    guint code = 0;
    *group = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_default(), keyval, &keys, &n) && n > 0) {
        code = keys[0].keycode;
        *group = keys[0].group;
    }
    g_free(keys);
    return code;
}

// The caller frees the event with gdk_event_free, which also drops the window reference and the
// string; hence the g_object_ref and g_strdup. The toplevel must be realized, or it has no
// GdkWindow.
GdkEvent *key_event(GtkWidget *toplevel, GdkEventType type, guint keyval, guint modifiers) {
    GdkEvent *event = gdk_event_new(type);
    GdkWindow *window = gtk_widget_get_window(toplevel);
    event->key.window = GDK_WINDOW(g_object_ref(window));
    event->key.send_event = FALSE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.state = modifiers;
    event->key.keyval = keyval;
    gint group = 0;
    event->key.hardware_keycode = keycode_for(keyval, &group);
    event->key.group = group;
    // Only printable characters without Ctrl carry text: "a" gives a string of length 1, Ctrl+V an
    // empty one. g_unichar_to_utf8 writes no terminator; the zeroed array supplies it.
    gunichar ch = gdk_keyval_to_unicode(keyval);
    gchar utf8[8] = {0};
    if (ch >= 0x20 && !(modifiers & GDK_CONTROL_MASK))
        g_unichar_to_utf8(ch, utf8);
    event->key.string = g_strdup(utf8);
    event->key.length = strlen(utf8);
    return event;
}

// Handled before this returns. If a handler runs a dialog's own loop, that dialog must close
// first, so its answer has to be arranged before the key is sent.
void deliver_key(GtkWidget *toplevel, GdkEventType type, guint keyval, guint modifiers) {
    GdkEvent *event = key_event(toplevel, type, keyval, modifiers);
    gtk_main_do_event(event);
    gdk_event_free(event);
}

void queue_key_event(GdkEventType type, guint keyval, guint modifiers) {
    GdkEvent *event = key_event(pub->mw->window, type, keyval, modifiers);
    // GDK queues a copy, so the event made here is still ours to free.
    gdk_event_put(event);
    gdk_event_free(event);
}

} // namespace

void EditorTest::SetUpTestSuite() {
    // gtest calls this for each suite built on the fixture; later suites in the process find pub
    // set and share the one window.
    if (pub)
        return;
    app_state_create();
    startup_create_window();
    set_main_window_title();
    gtk_widget_grab_focus(pub->mw->view);
    run_until([] { return gtk_widget_get_mapped(pub->mw->view); });
    flush();
}

void EditorTest::SetUp() {
    // A new document, as at start-up: what an earlier test left under way is dropped with its own.
    document_make_current(DocumentInfoPtr(document_info_new()), DocumentFill::EMPTY);
    set_text("");
    clear_current_keyval(); // as at start-up: no key pressed yet
    force_call_cb_modified_changed(view());
    gtk_widget_grab_focus(view());
    flush();
}

void EditorTest::TearDown() {
    // Counted before the clear below, which would hide answers that were never used.
    EXPECT_EQ(pending_answers(), 0u) << "a dialog the test expected did not appear";
    answers.clear();
    stop_dialog_script(); // a guard against questions may still be waiting
    flush();
    GtkWidget *grab = gtk_grab_get_current();
    // The message is evaluated only when the check fails, so the type name is not asked of a null
    // grab.
    EXPECT_EQ(grab, nullptr) << "a " << G_OBJECT_TYPE_NAME(grab)
                             << " left open holds the keyboard and pointer from the next test";
}

std::vector<std::string> EditorTest::notice_buttons(const char *key) {
    GtkWidget *bar = notice_bar(pub->mw->window, key);
    if (!bar)
        return {};
    return button_labels(gtk_info_bar_get_action_area(GTK_INFO_BAR(bar)));
}

void EditorTest::send_key(guint keyval, guint modifiers) {
    send_key_to(pub->mw->window, keyval, modifiers);
}

// Sends both events straight to GTK+, then flushes, so that idle work caused by the key is done
// when the caller looks at the result.
void EditorTest::send_key_to(GtkWidget *toplevel, guint keyval, guint modifiers) {
    deliver_key(toplevel, GDK_KEY_PRESS, keyval, modifiers);
    deliver_key(toplevel, GDK_KEY_RELEASE, keyval, modifiers);
    flush();
}

void EditorTest::queue_key(guint keyval, guint modifiers) {
    queue_key_event(GDK_KEY_PRESS, keyval, modifiers);
    queue_key_event(GDK_KEY_RELEASE, keyval, modifiers);
}

// Steps by character, not byte, so "é" is one key press though it takes two bytes. The text must
// be valid UTF-8 and ends at the first NUL.
void EditorTest::type_text(const std::string &text) {
    for (const gchar *p = text.c_str(); *p; p = g_utf8_next_char(p)) {
        gunichar ch = g_utf8_get_char(p);
        if (ch == '\n')
            send_key(GDK_Return);
        else if (ch == '\t')
            send_key(GDK_Tab);
        else
            send_key(gdk_unicode_to_keyval(ch));
    }
}

// An idle handler that stays installed counts as pending, so this lasts until such handlers
// finish; timers not yet due are not waited for.
void EditorTest::flush() {
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
}

// Tests cond before the deadline, so a condition that already holds succeeds even with a time-out
// of 0. It runs one iteration between tests and sleeps 1 ms when nothing is pending, since a
// blocking iteration could outlast the deadline.
bool EditorTest::run_until(const std::function<bool()> &cond, int timeout_ms) {
    gint64 deadline = g_get_monotonic_time() + gint64(timeout_ms) * 1000;
    while (!cond()) {
        if (g_get_monotonic_time() > deadline)
            return false;
        if (gtk_events_pending())
            gtk_main_iteration_do(FALSE);
        else
            g_usleep(1000);
    }
    return true;
}

// Returns at once with a blank record, which the step fills in later; call it before the action
// that opens the dialog.
std::shared_ptr<SeenDialog> EditorTest::answer_next_dialog(gint response,
                                                           std::function<void(GtkDialog *)> act) {
    auto seen = std::make_shared<SeenDialog>();
    answers.add(answer_step(response, std::move(act), seen));
    return seen;
}

size_t EditorTest::pending_answers() {
    return answers.pending();
}

std::string EditorTest::title() {
    const gchar *t = gtk_window_get_title(GTK_WINDOW(pub->mw->window));
    return t ? t : "";
}

// A missing item counts as insensitive. Only the item's own flag is read, not that of its parents.
bool EditorTest::item_sensitive(const char *path) {
    GtkWidget *item = menu_get_item(path);
    return item && gtk_widget_get_sensitive(item);
}

std::string EditorTest::text() {
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(pub->mw->buffer, &start, &end);
    GCharPtr t(gtk_text_buffer_get_text(pub->mw->buffer, &start, &end, FALSE));
    return t.get();
}

void EditorTest::set_text(const std::string &text) {
    GtkTextBuffer *b = pub->mw->buffer;
    // A new document, shown as the user chose: no test meets a notice it did not ask for.
    longline_prepare_document(pub->mw->view, "", 0);
    {
        // The guard ends with this inner block, before the forced call below.
        ModifiedChangedBlock block(pub->mw->view);
        gtk_text_buffer_set_text(b, text.c_str(), -1);
        GtkTextIter start;
        gtk_text_buffer_get_start_iter(b, &start);
        gtk_text_buffer_place_cursor(b, &start);
        // Must follow the new text, as changing a buffer's text sets its modified flag.
        gtk_text_buffer_set_modified(b, FALSE);
    }
    force_call_cb_modified_changed(pub->mw->view);
}

gint EditorTest::cursor_offset() {
    GtkTextIter iter;
    gtk_text_buffer_get_iter_at_mark(pub->mw->buffer, &iter,
                                     gtk_text_buffer_get_insert(pub->mw->buffer));
    return gtk_text_iter_get_offset(&iter);
}

void EditorTest::place_cursor(gint offset) {
    GtkTextIter iter;
    // Offsets count characters, not bytes; one past the end puts the cursor at the end.
    gtk_text_buffer_get_iter_at_offset(pub->mw->buffer, &iter, offset);
    gtk_text_buffer_place_cursor(pub->mw->buffer, &iter);
}

// The order matters: select_range(5, 2) selects the same text as (2, 5) but leaves the cursor at
// 2.
void EditorTest::select_range(gint start, gint end) {
    GtkTextIter a, b;
    gtk_text_buffer_get_iter_at_offset(pub->mw->buffer, &a, start);
    gtk_text_buffer_get_iter_at_offset(pub->mw->buffer, &b, end);
    // The cursor ("insert") goes to end, the selection bound to start.
    gtk_text_buffer_select_range(pub->mw->buffer, &b, &a);
}

std::string EditorTest::temp_dir() {
    // Made on the first call and then shared by later tests in the process, so their file names
    // must not clash.
    static const std::string dir = lasting_temp_dir("vellit-test-XXXXXX");
    return dir;
}

bool EditorTest::start_open(const std::string &path) {
    DocumentInfoPtr fi(document_info_new());
    fi->path.assign(path.c_str());
    return document_open(std::move(fi)) == 0;
}

bool EditorTest::finish_load() {
    return run_until([] { return !document_loading(); }, 60000);
}

bool EditorTest::open_document(const std::string &path) {
    return start_open(path) && finish_load();
}

gint EditorTest::open_into(DocumentInfo *fi) {
    // document_open takes over the record it is given, so it gets a copy and the caller keeps fi,
    // which stays unchanged on failure.
    if (document_open(DocumentInfoPtr(document_info_copy(fi))) != 0)
        return -1;
    finish_load();
    *fi = *pub->fi;
    return 0;
}
