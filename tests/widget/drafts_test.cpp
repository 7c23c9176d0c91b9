// SPDX-License-Identifier: GPL-2.0-or-later
// Drafts inside the editor: a recovered draft becomes the document it was, a damaged one is
// reported once and kept aside, and the draft follows the save-changes question's answers.
#include "app/drafting.h"
#include "app/orphans.h"
#include "app/recovery.h"
#include "base/gptr.h"
#include "file/disk_state.h"
#include "file/draft.h"
#include "support/dialog_script.h"
#include "support/draft_support.h"
#include "support/editor_fixture.h"
#include "support/files.h"

#include <gdk/gdkkeysyms.h>
#include <glib/gstdio.h>

namespace {

class DraftsTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        folder_ = drafts_kept_in_empty_folder(buffer());
        ASSERT_FALSE(folder_.empty());
    }

    // A draft left by a process that has ended: our own id with another start time.
    static ProcessStamp dead(guint64 delta = 1) {
        ProcessStamp stamp = statedir_own_stamp();
        stamp.start_time += delta;
        return stamp;
    }

    std::vector<std::string> names() const {
        const std::set<std::string> found = folder_names(folder_.path);
        return std::vector<std::string>(found.begin(), found.end());
    }

    bool own_draft_exists() const {
        return g_file_test(draft_file_for(folder_, statedir_own_stamp()).path().c_str(),
                           G_FILE_TEST_EXISTS);
    }

    // The start-up offer, run to its end.
    static void offer_and_wait() {
        orphans_offer_later();
        flush();
        run_until([] { return pending_answers() == 0; });
        flush();
    }

    StateFolder folder_;
};

TEST_F(DraftsTest, RecoveredDraftBecomesTheDocumentItWas) {
    const std::string file = temp_dir() + "/latin.txt";
    DraftMeta meta;
    meta.has_path = true;
    meta.path = file;
    meta.has_charset = true;
    meta.charset = "ISO-8859-15";
    meta.forced = 1;
    meta.lineend = 13;
    meta.cursor = 4;
    meta.time = 1766300000;
    ASSERT_TRUE(draft_write(folder_, dead(), meta, {"caf\xC3\xA9 au lait\n"}, false, nullptr));

    auto seen = answer_next_dialog(GTK_RESPONSE_YES);
    offer_and_wait();
    ASSERT_TRUE(seen->seen);
    EXPECT_EQ(seen->text, "Recover the unsaved text of 'latin.txt' from " +
                              recovery_time_text(meta.time) + "?");
    EXPECT_EQ(text(), "caf\xC3\xA9 au lait\n");
    EXPECT_TRUE(gtk_text_buffer_get_modified(buffer()));
    EXPECT_EQ(title(), "*(latin.txt)");
    EXPECT_EQ(cursor_offset(), 4);
    EXPECT_STREQ(pub->fi->path, file.c_str());
    EXPECT_STREQ(pub->fi->charset, "ISO-8859-15");
    EXPECT_EQ(pub->fi->forced, 1);
    EXPECT_EQ(pub->fi->lineend, 13);
    EXPECT_FALSE(g_file_test(file.c_str(), G_FILE_TEST_EXISTS)); // nothing written yet
    // The draft is this process's own now.
    EXPECT_EQ(names(),
              std::vector<std::string>{statedir_stamp_to_string(statedir_own_stamp()) + ".draft"});
    // No step of the history is the file's: undoing a change leaves the text modified.
    type_text("x");
    send_key(GDK_z, GDK_CONTROL_MASK);
    EXPECT_EQ(text(), "caf\xC3\xA9 au lait\n");
    EXPECT_TRUE(gtk_text_buffer_get_modified(buffer()));
}

TEST_F(DraftsTest, DamagedDraftIsReportedOnceAndKeptAside) {
    const std::string damaged = draft_file_for(folder_, dead()).path();
    g_file_set_contents(damaged.c_str(), "vellit draft 1\nlength=99\n\nshort", -1, nullptr);
    const std::string broken = draft_file_for(folder_, dead(2)).path();
    g_file_set_contents(broken.c_str(), "not a draft at all", -1, nullptr);
    // Both are checked whole before anything is offered: two reports and no question, in
    // either order.
    std::string both;
    std::vector<std::shared_ptr<SeenDialog>> seen;
    for (int i = 0; i < 2; i++)
        seen.push_back(answer_next_dialog(GTK_RESPONSE_YES));
    offer_and_wait();
    for (const auto &s : seen) {
        EXPECT_TRUE(s->seen);
        EXPECT_EQ(s->text.find("Recover"), std::string::npos) << s->text;
        both += s->text + "\n";
    }
    EXPECT_NE(both.find("incomplete"), std::string::npos) << both;
    EXPECT_NE(both.find("not a readable draft"), std::string::npos) << both;
    EXPECT_NE(both.find(".damaged"), std::string::npos) << both;
    EXPECT_EQ(text(), "");
    EXPECT_FALSE(gtk_text_buffer_get_modified(buffer()));
    const std::vector<std::string> left = names();
    ASSERT_EQ(left.size(), 2u);
    for (const std::string &name : left)
        EXPECT_TRUE(g_str_has_suffix(name.c_str(), ".damaged")) << name;

    int asked = 0;
    run_dialog_script({refuse_any_dialog(&asked)});
    orphans_offer_later();
    run_until([] { return false; }, 300);
    stop_dialog_script();
    EXPECT_EQ(asked, 0);
}

TEST_F(DraftsTest, NamedDocumentIsOfferedOnlyItsOwnDraft) {
    const std::string file = temp_dir() + "/mine.txt";
    DraftMeta other, mine;
    other.has_path = mine.has_path = true;
    other.path = temp_dir() + "/other.txt";
    mine.path = temp_dir() + "/./mine.txt"; // the same file, spelled otherwise
    ASSERT_TRUE(draft_write(folder_, dead(1), other, {"other"}, false, nullptr));
    ASSERT_TRUE(draft_write(folder_, dead(2), mine, {"mine"}, false, nullptr));
    pub->fi->path = g_strdup(file.c_str());

    auto seen = answer_next_dialog(GTK_RESPONSE_NO);
    offer_and_wait();
    EXPECT_NE(seen->text.find("'mine.txt'"), std::string::npos) << seen->text;
    // No removed it; the other file's draft waits for its own start.
    EXPECT_EQ(names(), std::vector<std::string>{statedir_stamp_to_string(dead(1)) + ".draft"});
}

TEST_F(DraftsTest, SaveChangesAnswersDecideTheDraft) {
    const struct Case {
        gint answer;
        bool kept;
    } cases[] = {{GTK_RESPONSE_CANCEL, true}, {GTK_RESPONSE_NO, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        type_text("draft me");
        ASSERT_TRUE(run_until([&] { return own_draft_exists() && !drafting_busy(); }, 5000));
        answer_next_dialog(c.answer);
        send_key(GDK_w, GDK_CONTROL_MASK); // Ctrl+W asks first
        flush();
        EXPECT_EQ(own_draft_exists(), c.kept);
        EXPECT_EQ(text(), c.kept ? "draft me" : "");
    }
}

// Many drafts, one question; what is typed before it is answered waits for the answer, and is
// handled after it.
TEST_F(DraftsTest, ManyDraftsAreOneQuestion) {
    DraftMeta meta;
    for (guint64 i = 1; i <= 3; i++)
        ASSERT_TRUE(
            draft_write(folder_, dead(i), meta, {"text " + std::to_string(i)}, false, nullptr));
    std::string text_when_asked = "(not asked)";
    auto seen =
        answer_next_dialog(GTK_RESPONSE_CANCEL, [&](GtkDialog *) { text_when_asked = text(); });
    orphans_offer_later();
    queue_key(GDK_k); // typed before the question is up
    flush();
    run_until([] { return pending_answers() == 0; });
    EXPECT_EQ(seen->text, "Recover 3 unsaved texts?");
    EXPECT_EQ(text_when_asked, "") << "typing while asked would be lost to a recovery";
    EXPECT_TRUE(run_until([&] { return text() == "k"; })) << "the key typed meanwhile is lost";
    EXPECT_EQ(names().size(), 3u) << "Cancel keeps them all";
    set_text("");
    seen = answer_next_dialog(GTK_RESPONSE_NO);
    offer_and_wait();
    EXPECT_TRUE(seen->seen);
    EXPECT_TRUE(names().empty()) << "No deletes them all";
}

// The draft keeps what the file was when its text was read: when another program has written
// it since, the question says so, and Save asks before it replaces the newer file.
TEST_F(DraftsTest, NewerFileIsToldAndNotOverwrittenSilently) {
    const std::string file = temp_dir() + "/shared.txt";
    write_file(file, "version 1\n");
    DraftMeta meta;
    meta.has_path = true;
    meta.path = file;
    disk_state_take(&meta.base, file.c_str(), "version 1\n", 10);
    ASSERT_TRUE(draft_write(folder_, dead(), meta, {"version 1 and more\n"}, false, nullptr));
    write_file(file, "version 2 by another program\n");

    auto seen = answer_next_dialog(GTK_RESPONSE_YES);
    offer_and_wait();
    EXPECT_NE(seen->detail.find("changed by another program"), std::string::npos) << seen->detail;
    ASSERT_EQ(text(), "version 1 and more\n");
    auto asked = answer_next_dialog(GTK_RESPONSE_NO);
    send_key(GDK_s, GDK_CONTROL_MASK);
    flush();
    EXPECT_NE(asked->text.find("was changed by another program"), std::string::npos) << asked->text;
    EXPECT_EQ(file_bytes(file), "version 2 by another program\n");
    EXPECT_TRUE(gtk_text_buffer_get_modified(buffer()));
}

// A file's own mixed line breaks come back as they were, and are saved so.
TEST_F(DraftsTest, MixedLineEndingsSurviveARecovery) {
    const std::string file = temp_dir() + "/mixed.txt";
    const std::string mixed = "one\r\ntwo\nthree\r\nfour\n";
    DraftMeta meta;
    meta.has_path = true;
    meta.path = file;
    meta.lineend = 23;
    meta.kept_lineends = true;
    ASSERT_TRUE(draft_write(folder_, dead(), meta, {mixed}, false, nullptr));
    answer_next_dialog(GTK_RESPONSE_YES);
    offer_and_wait();
    ASSERT_EQ(pub->fi->lineend_kept, 1);
    send_key(GDK_s, GDK_CONTROL_MASK);
    ASSERT_TRUE(run_until([&] { return !gtk_text_buffer_get_modified(buffer()); }));
    EXPECT_EQ(file_bytes(file), mixed);
}

} // namespace
