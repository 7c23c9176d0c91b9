// SPDX-License-Identifier: GPL-2.0-or-later
// The questions about unsaved texts left behind: what they say, what each answer does, and the
// one question about many.
#include "app/recovery.h"
#include "support/editor_fixture.h"

namespace {

class RecoveryTest : public EditorTest {};

TEST_F(RecoveryTest, QuestionSaysWhatNoAndCancelDo) {
    auto seen = answer_next_dialog(GTK_RESPONSE_CANCEL);
    EXPECT_EQ(recovery_ask(window(), "notes.txt", 1766300000), GTK_RESPONSE_CANCEL);
    ASSERT_TRUE(seen->seen);
    EXPECT_EQ(seen->text, "Recover the unsaved text of 'notes.txt' from " +
                              recovery_time_text(1766300000) + "?");
    EXPECT_EQ(seen->detail, "No deletes the draft for good; Cancel keeps it for a later start.");
}

// Two files of one name are told apart by their folders; untitled texts by their times.
TEST_F(RecoveryTest, ManyTextsAreListedInOneQuestion) {
    std::vector<RecoveryItem> items;
    for (const char *path : {"/home/a/notes.txt", "/srv/b/notes.txt", "/home/a/todo.txt", ""}) {
        RecoveryItem item;
        item.has_path = *path != 0;
        item.path = path;
        item.time = 1766300000;
        items.push_back(item);
    }
    EXPECT_EQ(recovery_item_names(items),
              (std::vector<std::string>{"notes.txt (/home/a)", "notes.txt (/srv/b)", "todo.txt",
                                        "Untitled"}));
    for (int i = 0; i < 20; i++)
        items.push_back(items[3]);
    auto seen = answer_next_dialog(GTK_RESPONSE_YES);
    EXPECT_EQ(recovery_ask_many(window(), items), GTK_RESPONSE_YES);
    ASSERT_TRUE(seen->seen);
    EXPECT_EQ(seen->text, "Recover 24 unsaved texts?");
    const std::string when = recovery_time_text(1766300000);
    EXPECT_EQ(seen->detail.find("notes.txt (/home/a), from " + when + "\n"), 0u) << seen->detail;
    EXPECT_NE(seen->detail.find("\nand 12 more\n"), std::string::npos) << seen->detail;
    EXPECT_NE(seen->detail.find("No deletes the drafts for good; Cancel keeps them for a later "
                                "start."),
              std::string::npos);
}

} // namespace
