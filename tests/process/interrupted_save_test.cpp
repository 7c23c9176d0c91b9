// SPDX-License-Identifier: GPL-2.0-or-later
// Saves killed part-way, met by the next start of the real program: the temporary file of a
// killed save is removed, and a file killed while rewritten in place is offered back.
#include "file/saveguard.h"
#include "support/draft_support.h"
#include "support/process.h"
#include "support/save_kill.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// The saving child and the editor share the test's state folder (XDG_STATE_HOME).
VellitProcess::Options sharing_state() {
    VellitProcess::Options options;
    options.state_home = g_getenv("XDG_STATE_HOME");
    return options;
}

const std::string old_text = save_kill_text("old", 1 << 20);
const std::string new_text = save_kill_text("new", 24 << 20);

// A file with a second link, which can only be rewritten in place, killed halfway through the
// rewrite of old_text with new_text.
testing::AssertionResult cut_save_in_place(const std::string &dir, const std::string &path) {
    write_file(path, old_text);
    if (link(path.c_str(), (dir + "/other.txt").c_str()) != 0)
        return testing::AssertionFailure() << "cannot link " << path;
    const off_t half = off_t(old_text.size() + (new_text.size() - old_text.size()) / 2);
    if (!save_kill_at_size(path, new_text, half, {"linked.txt", "other.txt"}))
        return testing::AssertionFailure() << "the save was not killed halfway";
    return testing::AssertionSuccess();
}

TEST(InterruptedSave, NextStartRemovesTheTemporaryOfAKilledSave) {
    const std::string dir = make_temp_dir();
    const std::string path = dir + "/doc.txt";
    write_file(path, old_text);
    ASSERT_TRUE(save_kill_at_size(path, new_text, off_t(new_text.size() / 2), {"doc.txt"}));
    ASSERT_EQ(save_kill_names(dir).size(), 2u) << "the killed save left its temporary file";

    VellitProcess p(sharing_state());
    ASSERT_FALSE(p.wait_window().empty());
    EXPECT_TRUE(wait_for([&] { return save_kill_names(dir) == std::set<std::string>{"doc.txt"}; }));
    EXPECT_EQ(file_bytes(path), old_text);
    p.key("ctrl+q");
    EXPECT_EQ(p.wait_exit(), 0);
}

TEST(InterruptedSave, YesPutsBackTheOldTextBeforeTheFileIsOpened) {
    const std::string dir = make_temp_dir();
    const std::string path = dir + "/linked.txt";
    ASSERT_TRUE(cut_save_in_place(dir, path));
    ASSERT_NE(file_bytes(path), old_text);
    ASSERT_NE(file_bytes(path), new_text);

    VellitProcess::Options options = sharing_state();
    options.args = {path};
    VellitProcess p(options);
    answer_question(p, "Return"); // Yes
    ASSERT_TRUE(p.wait_title("linked.txt"));
    EXPECT_EQ(file_bytes(dir + "/other.txt"), old_text);
    // The document is the text put back: an edit saved gives it with the edit.
    p.key("ctrl+Home");
    p.type("x");
    ASSERT_TRUE(p.wait_title("*linked.txt"));
    p.key("ctrl+s");
    ASSERT_TRUE(p.wait_title("linked.txt"));
    EXPECT_EQ(file_bytes(dir + "/other.txt"), "x" + old_text);
    EXPECT_TRUE(save_kill_names(saveguard_folder(nullptr).path).empty());
    p.key("ctrl+q");
    EXPECT_EQ(p.wait_exit(), 0);
}

// Text written since a save was cut is never replaced by Enter: the question says the file
// has changed, and its default keeps both the file and the copy.
TEST(InterruptedSave, EnterKeepsAFileWrittenSince) {
    const std::string dir = make_temp_dir();
    const std::string path = dir + "/linked.txt";
    ASSERT_TRUE(cut_save_in_place(dir, path));
    save_kill_put_in_place(path, "version 2 by another program\n");

    VellitProcess::Options options = sharing_state();
    options.args = {path};
    VellitProcess p(options);
    answer_question(p, "Return");
    ASSERT_TRUE(p.wait_title("linked.txt"));
    EXPECT_EQ(file_bytes(path), "version 2 by another program\n");
    const std::string saves = saveguard_folder(nullptr).path;
    const std::set<std::string> kept = save_kill_names(saves);
    EXPECT_EQ(kept.size(), 1u) << "kept for a later start";
    p.key("ctrl+q");
    EXPECT_EQ(p.wait_exit(), 0);
    for (const std::string &name : kept) // the later starts of the other tests must not see it
        g_unlink((saves + "/" + name).c_str());
}

} // namespace
