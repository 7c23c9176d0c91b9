// SPDX-License-Identifier: GPL-2.0-or-later
// Drafts as the user meets them: unsaved text that survives a kill, a signal and a lost
// display, offered back by the next start, and gone once nothing is unsaved.
#include "support/draft_support.h"
#include "support/process.h"

#include <csignal>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace {

// Types text into a new editor and waits for its draft; the editor is then killed outright.
pid_t leave_draft_behind(const VellitProcess::Options &options, const std::string &keys,
                         const std::string &text, const std::string &want) {
    VellitProcess p(options);
    p.wait_window();
    if (!keys.empty())
        p.key(keys);
    p.type(text);
    EXPECT_TRUE(wait_draft_text(options.state_home, p.pid(), want));
    kill(p.pid(), SIGKILL);
    p.wait_exit();
    return p.pid();
}

TEST(Drafts, KilledUntitledDocumentIsOfferedAndRestored) {
    const std::string state = make_temp_dir();
    const pid_t dead = leave_draft_behind(in_state(state), "", "hello draft", "hello draft");

    VellitProcess p(in_state(state));
    answer_question(p, "Return"); // Yes
    EXPECT_TRUE(p.wait_title("*(Untitled)"));
    // The text is this process's draft now, and the cursor is where it was: typing goes on.
    EXPECT_TRUE(draft_file_of(state, dead).empty());
    p.type("!");
    EXPECT_TRUE(wait_draft_text(state, p.pid(), "hello draft!"));
}

// Killed and not yet reaped, as under a launcher that does not wait for its children: a
// zombie keeps its process id, and its draft is offered all the same.
TEST(Drafts, DraftOfAnUnreapedEditorIsOffered) {
    const std::string state = make_temp_dir();
    VellitProcess killed(in_state(state));
    killed.wait_window();
    killed.type("not reaped");
    ASSERT_TRUE(wait_draft_text(state, killed.pid(), "not reaped"));
    kill(killed.pid(), SIGKILL);
    siginfo_t info;
    ASSERT_EQ(waitid(P_PID, id_t(killed.pid()), &info, WEXITED | WNOWAIT), 0);

    VellitProcess p(in_state(state));
    answer_question(p, "Return"); // Yes
    EXPECT_TRUE(p.wait_title("*(Untitled)"));
    EXPECT_TRUE(wait_draft_text(state, p.pid(), "not reaped"));
    EXPECT_TRUE(draft_file_of(state, killed.pid()).empty());
}

TEST(Drafts, KilledNamedDocumentIsOfferedAndSavedWhereItBelonged) {
    const std::string state = make_temp_dir();
    const std::string file = make_temp_dir() + "/notes.txt";
    write_file(file, "one\r\n");
    leave_draft_behind(in_state(state, {file}), "ctrl+End", "two", "one\ntwo");

    VellitProcess p(in_state(state, {file}));
    answer_question(p, "Return");
    ASSERT_TRUE(p.wait_title("*notes.txt"));
    EXPECT_EQ(file_bytes(file), "one\r\n");
    p.key("ctrl+s");
    ASSERT_TRUE(p.wait_title("notes.txt"));
    EXPECT_EQ(file_bytes(file), "one\r\ntwo"); // its line ending kept
    EXPECT_TRUE(wait_for([&] { return draft_files(state).empty(); }));
}

TEST(Drafts, EndingSignalsLoseNothingTypedJustBefore) {
    for (int signum : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signum);
        const std::string state = make_temp_dir();
        VellitProcess p(in_state(state));
        ASSERT_TRUE(p.wait_title("(Untitled)"));
        p.type("quick");
        // Well inside the delay after which a draft is written.
        ASSERT_TRUE(p.wait_title("*(Untitled)"));
        kill(p.pid(), signum);
        EXPECT_EQ(p.wait_exit(), 128 + signum);
        std::string text;
        ASSERT_TRUE(draft_text_of(state, p.pid(), &text));
        EXPECT_EQ(text, "quick");
    }
}

TEST(Drafts, LostDisplayLeavesCompleteDraft) {
    PrivateDisplay display;
    ASSERT_TRUE(display.ready());
    const std::string state = make_temp_dir();
    VellitProcess p(in_state(state));
    ASSERT_TRUE(p.wait_title("(Untitled)"));
    p.type("the server goes");
    ASSERT_TRUE(p.wait_title("*(Untitled)"));
    display.kill_server();
    EXPECT_EQ(p.wait_exit(), 1);
    std::string text;
    ASSERT_TRUE(draft_text_of(state, p.pid(), &text));
    EXPECT_EQ(text, "the server goes");
}

TEST(Drafts, CancelKeepsTheDraftAndNoRemovesIt) {
    const std::string state = make_temp_dir();
    const pid_t dead = leave_draft_behind(in_state(state), "", "maybe", "maybe");
    const std::string file = draft_file_of(state, dead);
    {
        VellitProcess p(in_state(state));
        answer_question(p, "Escape"); // closing the question is Cancel
        EXPECT_TRUE(p.wait_title("(Untitled)"));
        EXPECT_EQ(draft_file_of(state, dead), file);
        p.key("ctrl+q");
        EXPECT_EQ(p.wait_exit(), 0);
    }
    VellitProcess p(in_state(state));
    answer_question(p, "alt+n");
    EXPECT_TRUE(p.wait_title("(Untitled)"));
    EXPECT_TRUE(draft_files(state).empty());
}

TEST(Drafts, StartWithPipedTextOffersNoDraft) {
    const std::string state = make_temp_dir();
    const pid_t dead = leave_draft_behind(in_state(state), "", "older", "older");
    VellitProcess::Options options = in_state(state);
    const std::string piped = "piped\n";
    options.stdin_text = &piped;
    VellitProcess p(options);
    ASSERT_TRUE(p.wait_title("(Untitled)"));
    p.type("x");
    ASSERT_TRUE(p.wait_title("*(Untitled)"));
    // The question that comes is the save-changes one; No quits.
    p.key("ctrl+q");
    answer_question(p, "alt+n");
    EXPECT_EQ(p.wait_exit(), 0);
    EXPECT_FALSE(draft_file_of(state, dead).empty());
}

TEST(Drafts, NothingIsLeftOnceNothingIsUnsaved) {
    struct Case {
        const char *what;
        const char *keys;
        bool asks; // the save-changes question comes, answered No
    } cases[] = {{"save", "ctrl+s", false}, {"undo", "ctrl+z", false}, {"quit", "ctrl+q", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string state = make_temp_dir();
        const std::string file = make_temp_dir() + "/kept.txt";
        write_file(file, "kept\n");
        VellitProcess p(in_state(state, {file}));
        ASSERT_TRUE(p.wait_title("kept.txt"));
        p.type("x");
        ASSERT_TRUE(wait_draft_text(state, p.pid(), "xkept\n"));
        p.key(c.keys);
        if (c.asks) {
            answer_question(p, "alt+n");
            EXPECT_EQ(p.wait_exit(), 0);
        } else {
            EXPECT_TRUE(p.wait_title("kept.txt"));
        }
        EXPECT_TRUE(wait_for([&] { return draft_files(state).empty(); }));
    }
}

TEST(Drafts, OnlyTheDeadEditorsDraftIsOffered) {
    const std::string state = make_temp_dir();
    VellitProcess alive(in_state(state));
    ASSERT_TRUE(alive.wait_title("(Untitled)"));
    alive.type("from the live one");
    ASSERT_TRUE(wait_draft_text(state, alive.pid(), "from the live one"));
    leave_draft_behind(in_state(state), "", "from the dead one", "from the dead one");

    VellitProcess third(in_state(state));
    answer_question(third, "Return");
    ASSERT_TRUE(third.wait_title("*(Untitled)"));
    EXPECT_TRUE(wait_draft_text(state, third.pid(), "from the dead one", 3000));
    // No second question: the save-changes question is the next one, and No quits.
    third.key("ctrl+q");
    answer_question(third, "alt+n");
    EXPECT_EQ(third.wait_exit(), 0);
    std::string text;
    ASSERT_TRUE(draft_text_of(state, alive.pid(), &text));
    EXPECT_EQ(text, "from the live one");
}

// A keystroke just after a large file is opened has its draft while the view is still laying
// out the text: the process stays busy with that long after the draft is there.
TEST(Drafts, DraftComesWhileALargeFileIsStillLaidOut) {
    const std::string state = make_temp_dir();
    const std::string file = make_temp_dir() + "/large.txt";
    std::string line = "The quick brown fox jumps over the lazy dog, and on and on.\n";
    std::string text;
    while (text.size() < (20u << 20))
        text += line;
    write_file(file, text);
    VellitProcess p(in_state(state, {file}));
    ASSERT_TRUE(p.wait_title("large.txt", 30000));
    p.type("x");
    ASSERT_TRUE(wait_for([&] { return !draft_file_of(state, p.pid()).empty(); }, 60000));
    const double at_draft = process_cpu_seconds(p.pid());
    const gint64 until = g_get_monotonic_time() + G_USEC_PER_SEC;
    EXPECT_TRUE(wait_for([&] { return g_get_monotonic_time() > until; }));
    EXPECT_GT(process_cpu_seconds(p.pid()) - at_draft, 0.5)
        << "the layout was over before the draft";
    std::string draft;
    ASSERT_TRUE(draft_text_of(state, p.pid(), &draft));
    EXPECT_EQ(draft.size(), text.size() + 1);
}

// Another program's newer file is never replaced by a recovered draft without a word, from a
// start without a file and from a start on the file.
TEST(Drafts, RecoveredDraftDoesNotOverwriteANewerFile) {
    for (bool on_file : {false, true}) {
        SCOPED_TRACE(on_file ? "started on the file" : "started without a file");
        const std::string state = make_temp_dir();
        const std::string file = make_temp_dir() + "/notes.txt";
        write_file(file, "version 1\n");
        leave_draft_behind(in_state(state, {file}), "", "mine ", "mine version 1\n");
        write_file(file, "version 2\n");

        VellitProcess p(
            in_state(state, on_file ? std::vector<std::string>{file} : std::vector<std::string>{}));
        answer_question(p, "Return"); // Yes
        ASSERT_TRUE(p.wait_title("*notes.txt"));
        p.key("ctrl+s");
        answer_question(p, "alt+n"); // not overwritten
        EXPECT_EQ(file_bytes(file), "version 2\n");
        EXPECT_EQ(p.title(), "*notes.txt");
        p.key("ctrl+s");
        answer_question(p, "alt+y");
        ASSERT_TRUE(p.wait_title("notes.txt"));
        EXPECT_EQ(file_bytes(file), "mine version 1\n");
    }
}

TEST(Drafts, MixedLineEndingsSurviveARecovery) {
    const std::string state = make_temp_dir();
    const std::string file = make_temp_dir() + "/mixed.txt";
    const std::string mixed = "one\r\ntwo\nthree\r\nfour\n";
    write_file(file, mixed);
    leave_draft_behind(in_state(state, {file}), "", "x", "x" + mixed);
    VellitProcess p(in_state(state, {file}));
    answer_question(p, "Return");
    ASSERT_TRUE(p.wait_title("*mixed.txt"));
    p.key("ctrl+s");
    ASSERT_TRUE(p.wait_title("mixed.txt"));
    EXPECT_EQ(file_bytes(file), "x" + mixed);
}

// Drafts that cannot be written are told without a dialog: every key typed arrives.
TEST(Drafts, UnwritableStateFolderTakesNoKeys) {
    const std::string state = make_temp_dir();
    write_file(state + "/vellit", "a file where the folder should be\n");
    const std::string file = make_temp_dir() + "/typed.txt";
    VellitProcess p(in_state(state, {file}));
    ASSERT_TRUE(p.wait_title("(typed.txt)"));
    run_command({"xdotool", "windowactivate", "--sync", p.wait_window()});
    run_command({"xdotool", "type", "--delay", "100", "abcdefghij klm"});
    EXPECT_TRUE(question_window(p.pid(), p.wait_window()).empty());
    p.key("ctrl+s");
    ASSERT_TRUE(p.wait_title("typed.txt"));
    EXPECT_EQ(file_bytes(file), "abcdefghij klm");
}

} // namespace
