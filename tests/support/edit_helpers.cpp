// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/edit_helpers.h"

#include "base/menu_items.h"
#include "support/editor_fixture.h"
#include "view/undo.h"
#include "view/view.h"

#include <gdk/gdkkeysyms.h>

namespace {

// The fixture's helpers are protected members; a subclass reaches them for the free helpers.
struct Access : EditorTest {
    using EditorTest::item_sensitive;
    using EditorTest::run_until;
    using EditorTest::send_key;
    using EditorTest::set_text;
    // Completes the class, as TestBody is pure virtual in gtest; the helpers here use only static
    // members, so no Access object is made.
    void TestBody() override {}
};

void count_paste(GtkTextBuffer *, GtkClipboard *, gpointer data) {
    ++*static_cast<int *>(data);
}

// Ends the loops below if a menu item never turns insensitive; a result of 100000 means this bound
// was hit.
constexpr int MAX_STEPS = 100000;

} // namespace

// The history is cleared after the text is replaced, so no step recorded for the former text can
// be applied to the new one.
void load_document(const std::string &text) {
    Access::set_text(text);
    undo_clear_all(pub->mw->buffer);
}

// GTK+ activates the item only if the state differs, so asking for the present state runs no
// handler.
void set_auto_indent(bool on) {
    GtkWidget *item = menu_get_item("/Options/Auto Indent");
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), on);
}

bool paste_with_keys(const std::string &text) {
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.c_str(), -1);
    // With the Paste item insensitive its accelerator passes Ctrl+V on to the view's binding.
    gtk_widget_set_sensitive(menu_get_item("/Edit/Paste"), FALSE);
    int pastes = 0;
    gulong id = g_signal_connect(pub->mw->buffer, "paste-done", G_CALLBACK(count_paste), &pastes);
    Access::send_key(GDK_v, GDK_CONTROL_MASK);
    // The clipboard's answer may come after the key event has returned, so the signal is awaited;
    // false after run_until's default 5 seconds.
    bool done = Access::run_until([&] { return pastes > 0; });
    // The handler holds a pointer to the local pastes, so it must be gone before this returns,
    // after a time-out too.
    g_signal_handler_disconnect(pub->mw->buffer, id);
    menu_sensitivity_from_clipboard();
    return done;
}

int undo_to_start() {
    int steps = 0;
    while (Access::item_sensitive("/Edit/Undo") && steps < MAX_STEPS) {
        undo_undo(pub->mw->buffer);
        steps++;
    }
    return steps;
}

int redo_to_end() {
    int steps = 0;
    while (Access::item_sensitive("/Edit/Redo") && steps < MAX_STEPS) {
        undo_redo(pub->mw->buffer);
        steps++;
    }
    return steps;
}

bool buffer_modified() {
    return gtk_text_buffer_get_modified(pub->mw->buffer);
}
