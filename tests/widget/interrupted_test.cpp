// SPDX-License-Identifier: GPL-2.0-or-later
// The start-up question about a save that an ended process left half done: Yes puts the old
// text back exactly, No keeps the file as it is, Cancel asks again at a later start; a file
// that holds wholly old or wholly new text needs no question.
#include "app/interrupted.h"
#include "file/saveguard.h"
#include "support/dialog_script.h"
#include "support/editor_fixture.h"
#include "support/files.h"
#include "support/stamps.h"

#include <gdk/gdkkeysyms.h>
#include <glib/gstdio.h>

namespace {

class InterruptedTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        folder_ = saveguard_folder(nullptr);
        ASSERT_FALSE(folder_.empty());
        clear_folder();
        target_ = temp_dir() + "/half-saved.txt";
        write_file(target_, mixed_);
    }
    void TearDown() override {
        clear_folder();
        EditorTest::TearDown();
    }
    void clear_folder() {
        GDir *d = g_dir_open(folder_.path.c_str(), 0, nullptr);
        while (const gchar *n = d ? g_dir_read_name(d) : nullptr)
            g_unlink((folder_.path + "/" + n).c_str());
        if (d)
            g_dir_close(d);
    }
    // The copy that a process killed while it rewrote the file in place leaves.
    void leave_copy(const std::string &new_bytes) {
        ASSERT_FALSE(saveguard_keep_copy(folder_, ended_process_stamp(), target_, old_,
                                         new_bytes.data(), new_bytes.size(), nullptr)
                         .empty());
    }
    size_t copies_left() { return folder_names(folder_.path).size(); }
    StateFolder folder_;
    std::string target_;
    const std::string old_ = "old text\r\nsecond line\n" + std::string(70000, 'o');
    const std::string new_ = "new text\n";
    const std::string mixed_ = new_ + old_.substr(new_.size());
};

TEST_F(InterruptedTest, YesPutsTheOldTextBack) {
    leave_copy(new_);
    auto seen = answer_next_dialog(GTK_RESPONSE_YES);
    interrupted_offer();
    ASSERT_TRUE(seen->seen);
    EXPECT_NE(seen->text.find("Saving '" + target_ + "' was interrupted at "), std::string::npos)
        << seen->text;
    EXPECT_NE(seen->text.find("Put back the text the file had before?"), std::string::npos);
    EXPECT_EQ(file_bytes(target_), old_);
    EXPECT_EQ(copies_left(), 0u);
}

TEST_F(InterruptedTest, NoKeepsTheFileAndCancelAsksAgainLater) {
    leave_copy(new_);
    answer_next_dialog(GTK_RESPONSE_CANCEL);
    interrupted_offer();
    EXPECT_EQ(file_bytes(target_), mixed_);
    EXPECT_EQ(copies_left(), 1u);
    // This process keeps it now; no second question while it runs.
    interrupted_offer();

    // What a later start finds once this process has ended.
    GDir *d = g_dir_open(folder_.path.c_str(), 0, nullptr);
    const std::string kept = g_dir_read_name(d);
    g_dir_close(d);
    const std::string own = statedir_stamp_to_string(statedir_own_stamp());
    ASSERT_EQ(kept.compare(0, own.size(), own), 0) << kept;
    const std::string ended =
        statedir_stamp_to_string(ended_process_stamp()) + kept.substr(own.size());
    ASSERT_EQ(g_rename((folder_.path + "/" + kept).c_str(), (folder_.path + "/" + ended).c_str()),
              0);
    answer_next_dialog(GTK_RESPONSE_NO);
    interrupted_offer();
    EXPECT_EQ(file_bytes(target_), mixed_);
    EXPECT_EQ(copies_left(), 0u);
}

TEST_F(InterruptedTest, WhollyOldOrNewFileIsNotAskedAbout) {
    int asked = 0;
    run_dialog_script({refuse_any_dialog(&asked)});
    for (const std::string &now : {old_, new_}) {
        write_file(target_, now);
        leave_copy(new_);
        interrupted_offer();
        EXPECT_EQ(file_bytes(target_), now);
        EXPECT_EQ(copies_left(), 0u);
    }
    EXPECT_EQ(asked, 0);
}

// The question tells how the file stands now, and what No and Cancel do; over a file changed
// since, Enter keeps everything as it is.
TEST_F(InterruptedTest, QuestionTellsHowTheFileStands) {
    const struct Case {
        const char *what;
        std::string now; // empty: no file
        const char *told;
        gint enter; // the answer Enter gives
    } cases[] = {
        {"cut", mixed_, "was interrupted at ", GTK_RESPONSE_YES},
        {"changed", "version 2 by another program\n", ", and the file has been changed since.",
         GTK_RESPONSE_CANCEL},
        {"gone", "", ", and the file no longer exists.", GTK_RESPONSE_YES},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        g_unlink(target_.c_str());
        if (!c.now.empty())
            write_file(target_, c.now);
        leave_copy(new_);
        gint enter = GTK_RESPONSE_NONE;
        auto seen = answer_next_dialog(GTK_RESPONSE_CANCEL, [&](GtkDialog *dialog) {
            GtkWidget *focus = gtk_window_get_focus(GTK_WINDOW(dialog));
            enter = focus ? gtk_dialog_get_response_for_widget(dialog, focus) : GTK_RESPONSE_NONE;
        });
        interrupted_offer();
        ASSERT_TRUE(seen->seen);
        EXPECT_NE(seen->text.find(c.told), std::string::npos) << seen->text;
        EXPECT_NE(seen->detail.find("No deletes the copy of the old text for good; Cancel keeps "
                                    "it for a later start."),
                  std::string::npos)
            << seen->detail;
        EXPECT_EQ(enter, c.enter);
        EXPECT_EQ(c.now.empty() ? "" : file_bytes(target_), c.now) << "Cancel changes nothing";
        clear_folder();
    }
}

// Saving the file, once its old text was not put back, makes the copy out of date: no later
// start offers it over what was saved.
TEST_F(InterruptedTest, SavingTheFileRemovesItsCopy) {
    leave_copy(new_);
    answer_next_dialog(GTK_RESPONSE_CANCEL);
    interrupted_offer();
    ASSERT_EQ(copies_left(), 1u);
    write_file(target_, "mended by hand\n");
    ASSERT_TRUE(open_document(target_));
    type_text("repaired ");
    send_key(GDK_s, GDK_CONTROL_MASK);
    ASSERT_TRUE(run_until([] { return !gtk_text_buffer_get_modified(pub->mw->buffer); }));
    EXPECT_EQ(copies_left(), 0u);
}

} // namespace
