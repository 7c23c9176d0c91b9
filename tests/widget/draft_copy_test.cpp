// SPDX-License-Identifier: GPL-2.0-or-later
// A draft taken while the user goes on editing: its text is the buffer's as the copy ended,
// whatever was changed before, inside or after the part already written away, typing that
// never stops still gets a draft, and a draft given up half-way leaves nothing behind.
#include "app/drafting.h"
#include "base/gptr.h"
#include "file/draft.h"
#include "support/draft_support.h"
#include "support/editor_fixture.h"
#include "support/files.h"
#include "view/textcopy.h"

#include <gdk/gdkkeysyms.h>
#include <glib/gstdio.h>

namespace {

// Lines of one- to four-byte characters, so that characters and bytes differ.
std::string sample_text(size_t bytes) {
    const std::string line = "draft \xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80 line of words\n";
    std::string text;
    while (text.size() < bytes)
        text += line;
    return text;
}

void insert_at(gint offset, const std::string &text) {
    GtkTextIter at;
    gtk_text_buffer_get_iter_at_offset(pub->mw->buffer, &at, offset);
    gtk_text_buffer_insert_interactive(pub->mw->buffer, &at, text.data(), gint(text.size()), TRUE);
}

void delete_range(gint from, gint to) {
    GtkTextIter a, b;
    gtk_text_buffer_get_iter_at_offset(pub->mw->buffer, &a, from);
    gtk_text_buffer_get_iter_at_offset(pub->mw->buffer, &b, to);
    gtk_text_buffer_delete_interactive(pub->mw->buffer, &a, &b, TRUE);
}

class DraftCopyTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        folder_ = drafts_kept_in_empty_folder(buffer());
        ASSERT_FALSE(folder_.empty());
        // A slice a step, so that the test edits between the steps.
        drafting_set_step(0);
    }
    void TearDown() override {
        gtk_text_buffer_set_modified(buffer(), FALSE);
        run_until([] { return !drafting_busy(); });
        drafting_set_step(8000);
        EditorTest::TearDown();
    }

    StateFile own_draft() const { return draft_file_for(folder_, statedir_own_stamp()); }
    std::set<std::string> files() const { return folder_names(folder_.path); }

    std::string draft_text() const {
        DraftMeta meta;
        std::string text;
        GErrorOut error;
        EXPECT_TRUE(draft_read(own_draft(), &meta, &text, error.out()))
            << (error ? error->message : "");
        return text;
    }

    // A document of some bytes, one change at its end, then the loop runs until the draft's
    // copy has handed on a part of it.
    void start_draft(size_t bytes) {
        set_text(sample_text(bytes));
        GtkTextIter end;
        gtk_text_buffer_get_end_iter(buffer(), &end);
        gtk_text_buffer_insert_interactive(buffer(), &end, "!", 1, TRUE);
        const gint total = gtk_text_buffer_get_char_count(buffer());
        ASSERT_TRUE(run_until([&] { return textcopy_copied() > total / 3; }));
        ASSERT_LT(textcopy_copied(), total);
    }

    StateFolder folder_;
};

TEST_F(DraftCopyTest, EditsDuringTheCopyAreInTheDraft) {
    const struct Case {
        const char *where;
        std::function<void(gint copied, gint total)> edit;
    } cases[] = {
        {"before: at the start, and across many pieces written away",
         [](gint copied, gint) {
             insert_at(0, "\xE2\x82\xAC first");
             delete_range(3, copied / 2);
             insert_at(2, "\xF0\x9F\x98\x80");
         }},
        {"inside: across the copied point",
         [](gint copied, gint) {
             delete_range(copied - 7, copied + 7);
             insert_at(copied - 8, "x\xC3\xA4y\n");
             insert_at(copied - 7, "z");
         }},
        {"after: past the copied point",
         [](gint copied, gint total) {
             insert_at(total - 1, "end \xC3\xA4");
             delete_range(copied + 10, copied + 5000);
         }},
        {"a paste into the written part too long to hold as an edit",
         [](gint copied, gint) { insert_at(copied / 2, sample_text(5 << 20)); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        start_draft(1 << 20);
        const gint copied = textcopy_copied();
        c.edit(copied, gtk_text_buffer_get_char_count(buffer()));
        ASSERT_TRUE(run_until([] { return !drafting_busy(); }, 30000));
        EXPECT_EQ(draft_text(), text());
        EXPECT_EQ(files(), std::set<std::string>{own_draft().name}) << "a file left behind";
        gtk_text_buffer_set_modified(buffer(), FALSE);
    }
}

// Each key goes in at the top, inside the part written away, between two steps of the copy: the
// draft still comes, and once the typing stops the last one holds all of it.
TEST_F(DraftCopyTest, TypingWithoutPauseAtTheTopStillGetsADraft) {
    const std::string original = sample_text(2 << 20);
    set_text(original);
    bool drafted = false;
    int during = 0; // keys typed while the copy was under way
    for (int keys = 0; !drafted && keys < 5000; keys++) {
        const gint length = gtk_text_buffer_get_char_count(buffer());
        queue_key(keys % 40 == 39 ? GDK_Return : GDK_a);
        ASSERT_TRUE(run_until([&] { return gtk_text_buffer_get_char_count(buffer()) > length; }));
        place_cursor(0);
        during += textcopy_active();
        // The next step of the copy, when one is under way.
        const gint copied = textcopy_copied();
        for (int i = 0; i < 50 && textcopy_active() && textcopy_copied() == copied; i++)
            gtk_main_iteration_do(FALSE);
        drafted = g_file_test(own_draft().path().c_str(), G_FILE_TEST_EXISTS);
        g_usleep(1000);
    }
    ASSERT_TRUE(drafted);
    EXPECT_GT(during, 10);
    // The keys typed since went in before the draft's text.
    const std::string first = draft_text(), now = text();
    EXPECT_GT(first.size(), original.size());
    ASSERT_LE(first.size(), now.size());
    EXPECT_EQ(now.compare(now.size() - first.size(), first.size(), first), 0);
    ASSERT_TRUE(run_until([] { return !drafting_busy(); }, 30000));
    EXPECT_EQ(draft_text(), text());
}

// Saved (the document no longer modified) or held for a load while its text is being written
// away: nothing is left of the draft; once released, the draft is taken whole.
TEST_F(DraftCopyTest, DraftGivenUpHalfWayLeavesNothing) {
    start_draft(1 << 20);
    gtk_text_buffer_set_modified(buffer(), FALSE);
    ASSERT_TRUE(run_until([] { return !drafting_busy(); }));
    EXPECT_TRUE(files().empty());

    start_draft(1 << 20);
    drafting_hold(true);
    ASSERT_TRUE(run_until([] { return !drafting_busy(); }));
    EXPECT_TRUE(files().empty());
    drafting_hold(false);
    ASSERT_TRUE(run_until([] { return !drafting_busy(); }, 30000));
    EXPECT_EQ(draft_text(), text());
}

} // namespace
