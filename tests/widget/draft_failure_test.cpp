// SPDX-License-Identifier: GPL-2.0-or-later
// A state folder that cannot be made: the user is told once that drafts cannot be kept, after
// the change that met the failure is done, and editing goes on. An executable of its own, as
// the drafts try their folder once per process.
#include "app/drafting.h"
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

struct ChangeWatch {
    const SeenDialog *seen;
    bool shown_within = false;
};

void cb_changed(GtkTextBuffer *, ChangeWatch *watch) {
    watch->shown_within = watch->shown_within || watch->seen->seen;
}

TEST_F(DraftFailureTest, ToldOnceAfterTheChangeAndEditingGoesOn) {
    auto seen = answer_next_dialog(GTK_RESPONSE_CANCEL);
    ChangeWatch watch{seen.get()};
    // After the drafts' own handler, which meets the failure.
    const gulong id = g_signal_connect_after(buffer(), "changed", G_CALLBACK(cb_changed), &watch);
    type_text("a");
    g_signal_handler_disconnect(buffer(), id);
    ASSERT_TRUE(run_until([&] { return seen->seen; }));
    EXPECT_FALSE(watch.shown_within) << "the report ran inside the buffer's change";
    EXPECT_EQ(seen->text.rfind("The unsaved text cannot be kept in a draft: ", 0), 0u)
        << seen->text;
    EXPECT_NE(seen->text.find("vellit"), std::string::npos) << "it names the folder";

    type_text("bc\n");
    send_key(GDK_BackSpace);
    flush();
    EXPECT_EQ(text(), "abc");
    EXPECT_EQ(title(), "*(Untitled)");
    EXPECT_EQ(find_shown_dialog(), nullptr) << "told a second time";
}

} // namespace
