// SPDX-License-Identifier: GPL-2.0-or-later
// A state folder that cannot be made: the user is told once, in a notice inside the window,
// that drafts cannot be kept, after the change that met the failure is done, and typing goes
// on. An executable of its own, as
// the drafts try their folder once per process.
#include "app/drafting.h"
#include "base/notice.h"
#include "support/dialog_script.h"
#include "support/editor_fixture.h"
#include "support/files.h"

#include <gdk/gdkkeysyms.h>
#include <glib/gstdio.h>

namespace {

class DraftFailureTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        // A file where the program's folder would be: no folder can be made below it, not
        // even by root.
        blocker_ = std::string(g_get_user_state_dir()) + "/vellit";
        g_mkdir_with_parents(g_get_user_state_dir(), 0700);
        if (g_file_test(blocker_.c_str(), G_FILE_TEST_IS_DIR))
            remove_tree(blocker_);
        write_file(blocker_, "not a folder\n");
        drafting_init(buffer());
    }
    void TearDown() override {
        drafting_set_attached(FALSE);
        g_unlink(blocker_.c_str());
        EditorTest::TearDown();
    }

    std::string blocker_;
};

// The notice comes from the main loop, not inside the change that met the failure, and it
// takes no keys: typing goes on into the document.
TEST_F(DraftFailureTest, ToldOnceAndTypingGoesOn) {
    int dialogs = 0;
    run_dialog_script({refuse_any_dialog(&dialogs)});
    bool within = false;
    auto cb = +[](GtkTextBuffer *, bool *within) {
        *within = *within || notice_text(pub->mw->window, "drafts") != nullptr;
    };
    // After the drafts' own handler, which meets the failure.
    const gulong id = g_signal_connect_after(buffer(), "changed", G_CALLBACK(cb), &within);
    type_text("a");
    g_signal_handler_disconnect(buffer(), id);
    ASSERT_TRUE(run_until([&] { return notice_text(window(), "drafts") != nullptr; }));
    EXPECT_FALSE(within) << "the report ran inside the buffer's change";
    const std::string told = notice_text(window(), "drafts");
    EXPECT_EQ(told.rfind("The unsaved text cannot be kept in a draft: ", 0), 0u) << told;
    EXPECT_NE(told.find("vellit"), std::string::npos) << "it names the folder";
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(window())), view());

    type_text("bc\n");
    send_key(GDK_BackSpace);
    notice_hide(window(), "drafts");
    type_text("d");
    flush();
    EXPECT_EQ(text(), "abcd");
    EXPECT_EQ(title(), "*(Untitled)");
    EXPECT_EQ(notice_text(window(), "drafts"), nullptr) << "told a second time";
    stop_dialog_script();
    EXPECT_EQ(dialogs, 0);
}

} // namespace
