// SPDX-License-Identifier: GPL-2.0-or-later
// A file given up while its first screen is shown (refused, made unreadable, or changed by
// another program), or refused at the start: no document stays bound to it, so no save writes
// over it, and what the user typed meanwhile stays. The saves open the file chooser.
#include "app/commands.h"
#include "app/document.h"
#include "app/startup.h"
#include "base/notice.h"
#include "file/file.h"
#include "support/chooser_env.h"
#include "support/editor_fixture.h"
#include "support/files.h"
#include "support/fs_user.h"
#include "support/large_text.h"

#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const bool chooser_homes_set = keep_chooser_files_private();

// A sparse file of 3 GiB, too large to be edited, put at path.
void make_too_large(const std::string &path) {
    const std::string made = path + ".new";
    FILE *f = fopen(made.c_str(), "w");
    ASSERT_TRUE(f);
    ASSERT_EQ(ftruncate(fileno(f), off_t(3) << 30), 0);
    fclose(f);
    ASSERT_EQ(rename(made.c_str(), path.c_str()), 0);
}

// How a file is taken away from the document whose first screen is shown.
struct GiveUp {
    const char *what;
    void (*change)(const std::string &file);
    bool as_user; // read as an ordinary user, who may not read a file of mode 000
};

constexpr GiveUp REFUSALS[] = {
    {"replaced by one too large", [](const std::string &file) { make_too_large(file); }, false},
    {"replaced by a folder",
     [](const std::string &file) {
         ASSERT_EQ(unlink(file.c_str()), 0);
         ASSERT_EQ(mkdir(file.c_str(), 0700), 0);
     },
     false},
    {"made unreadable", [](const std::string &file) { ASSERT_EQ(chmod(file.c_str(), 0), 0); },
     true},
};

class GiveUpTest : public EditorTest {
  protected:
    std::string path(const std::string &name) { return temp_dir() + "/" + name; }
    // Opens file as named at the start, gives it up as c says once its first screen is in,
    // types typed meanwhile and runs the load to its end.
    void open_and_give_up(const std::string &file, const GiveUp &c, const std::string &typed) {
        ASSERT_EQ(chmod(temp_dir().c_str(), 0755), 0); // for the ordinary user
        prefetch_at_start(file);
        std::function<void()> change = [&] { c.change(file); };
        // Once its first screen is in, before the rest is read.
        at_next_change(buffer(), &change);
        ASSERT_TRUE(start_open(file));
        // From the first frame on, which typing may draw: the worker that reads the rest takes
        // this thread's user.
        FilePermissionsAsUser user;
        if (c.as_user)
            user.begin();
        type_text(typed);
        ASSERT_TRUE(finish_load());
    }
    // A save asks for a name, and leaves the file as it is.
    void expect_save_asks(const std::string &file) {
        struct stat before = {}, after = {};
        stat(file.c_str(), &before);
        answer_next_dialog(GTK_RESPONSE_CANCEL); // the Save As dialog
        on_file_save();
        EXPECT_EQ(pending_answers(), 0u) << "saved without asking for a name";
        stat(file.c_str(), &after);
        EXPECT_TRUE(before.st_size == after.st_size &&
                    before.st_mtim.tv_nsec == after.st_mtim.tv_nsec)
            << "written over";
    }
    void remove(const std::string &file) {
        chmod(file.c_str(), 0600);
        if (unlink(file.c_str()) != 0)
            rmdir(file.c_str());
    }
};

// A file that cannot be read whole leaves no document bound to it: a save asks for a name.
TEST_F(GiveUpTest, AFileRefusedDuringTheLoadLeavesAnUntitledDocument) {
    const std::string text = sample_text(FILE_FIRST_SCREEN_FROM + 1000);
    const std::string file = path("refused.txt");
    for (const GiveUp &c : REFUSALS) {
        SCOPED_TRACE(c.what);
        write_file(file, text);
        auto error = answer_next_dialog(GTK_RESPONSE_OK);
        open_and_give_up(file, c, "");
        ASSERT_TRUE(run_until([&] { return error->seen; }));
        EXPECT_EQ(pub->fi->path.get(), nullptr);
        EXPECT_EQ(this->text(), "");
        EXPECT_EQ(title(), "(Untitled)");
        type_text("x");
        expect_save_asks(file);
        remove(file);
    }
}

// What the user typed while the file was given up stays, untitled, with the part that was in,
// and its history: the file is not written over with that part.
TEST_F(GiveUpTest, WhatWasTypedStaysUntitled) {
    const std::string text = sample_text(FILE_FIRST_SCREEN_FROM + 1000);
    const std::string shown = text.substr(0, file_first_screen_bytes(text));
    const std::string file = path("given-up.txt");
    std::vector<GiveUp> cases(std::begin(REFUSALS), std::end(REFUSALS));
    cases.push_back(
        {"written again", [](const std::string &f) { write_file(f, "theirs\n"); }, false});
    for (const GiveUp &c : cases) {
        SCOPED_TRACE(c.what);
        write_file(file, text);
        const bool refused = &c != &cases.back();
        std::shared_ptr<SeenDialog> error;
        if (refused)
            error = answer_next_dialog(GTK_RESPONSE_OK);
        open_and_give_up(file, c, "mine ");
        ASSERT_TRUE(run_until([] { return notice_text(pub->mw->window, "unbound"); }));
        EXPECT_TRUE(!refused || error->seen) << "the reason of the refusal not told";
        EXPECT_TRUE(this->text() == "mine " + shown) << this->text().substr(0, 100);
        EXPECT_EQ(pub->fi->path.get(), nullptr);
        EXPECT_EQ(title(), "*(Untitled)");
        EXPECT_NE(std::string(notice_text(pub->mw->window, "unbound")).find("given-up.txt"),
                  std::string::npos);
        expect_save_asks(file);
        on_edit_undo();
        EXPECT_TRUE(this->text() == shown) << "the typing is one step of the history";
        remove(file);
        set_text("");
    }
}

// The file named at the start that cannot be read leaves the start's untitled document.
TEST_F(GiveUpTest, AFileRefusedAtTheStartIsNotBound) {
    const std::string file = path("refused-at-start.bin");
    struct Case {
        const char *what, *message_part;
        bool as_user;
    } cases[] = {{"too large", "too large", false}, {"mode 000", "Permission denied", true}};
    ASSERT_EQ(chmod(temp_dir().c_str(), 0755), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.as_user) {
            write_file(file, "text\n");
            ASSERT_EQ(chmod(file.c_str(), 0), 0);
        } else {
            make_too_large(file);
        }
        pub->fi->path.assign(file.c_str());
        auto error = answer_next_dialog(GTK_RESPONSE_OK);
        {
            FilePermissionsAsUser user;
            if (c.as_user)
                user.begin();
            startup_load_document(false, 0, 0);
            flush();
        }
        EXPECT_TRUE(error->seen);
        EXPECT_NE(error->text.find(c.message_part), std::string::npos) << error->text;
        EXPECT_EQ(pub->fi->path.get(), nullptr);
        EXPECT_EQ(title(), "(Untitled)");
        type_text("x");
        expect_save_asks(file);
        remove(file);
    }
}

} // namespace
