// SPDX-License-Identifier: GPL-2.0-or-later
// The open and save dialog: preselection of the coding and line-ending menus, the Other
// Codeset entry, directories and the overwrite question.
#include "base/gptr.h"
#include "file/coding_list.h"
#include "file/lineend.h"
#include "file/selector.h"
#include "support/chooser_env.h"
#include "support/dialog_script.h"
#include "support/editor_fixture.h"

#include <memory>

namespace {

// Drives the real file chooser through get_fileinfo_from_selector() and checks both what it showed
// at first and the DocumentInfo it gave back. A test builds a record with make_info() and a Plan,
// which turns the chooser seen into a list of steps; run() arms the dialog answer, records the
// chooser in the static seen_ and then plays the steps. A dialog that opens on top of the chooser,
// for a typed codeset or an overwrite, needs its answer armed by an earlier step. The strings and
// indexes in seen_ are compared after the run, while its widget pointers are borrowed and meant
// for the steps.
const bool chooser_homes_set = keep_chooser_files_private();

using InfoPtr = DocumentInfoPtr;

InfoPtr make_info(const char *path, const char *charset, gint forced, char lineend = LINEEND_LF) {
    InfoPtr fi(document_info_new());
    fi->path = g_strdup(path);
    fi->charset = g_strdup(charset);
    fi->forced = forced;
    fi->lineend = lineend;
    return fi;
}

// The chooser as it first appeared.
struct SeenChooser {
    GtkFileChooser *chooser = nullptr;
    std::string title;
    std::vector<std::string> coding_items;
    gint coding_active = -1;
    gint lineend_active = -1;
    GtkComboBox *coding = nullptr;
    GtkComboBox *lineend = nullptr;
};

// Searches depth first and stops at the first label that has a mnemonic target. A label without
// one yields null and the search goes on with its siblings. A null widget also gives null, since
// both type checks fail on it, so a chooser without an extra widget is no special case.
GtkWidget *find_mnemonic_target(GtkWidget *widget) {
    if (GTK_IS_LABEL(widget))
        return gtk_label_get_mnemonic_widget(GTK_LABEL(widget));
    if (!GTK_IS_CONTAINER(widget))
        return nullptr;
    GtkWidget *found = nullptr;
    GList *children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList *l = children; l && !found; l = l->next)
        found = find_mnemonic_target(GTK_WIDGET(l->data));
    g_list_free(children);
    return found;
}

using Plan = std::function<std::vector<ScriptStep>(SeenChooser &)>;

// The table's size fixes where the Other Codeset entry sits: at n in Save As, where the locale's
// entry is 0, and at n + 1 in Open, where Auto-Detect comes first and pushes the rest down by one.
gint n_charsets() {
    return get_charset_table()->num;
}

class SelectorTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        existing_ = temp_dir() + "/existing.txt";
        g_file_set_contents(existing_.c_str(), "text\n", -1, nullptr);
    }

    // Runs the dialog on fi; when the chooser shows, records it and runs plan's steps.
    InfoPtr run(const DocumentInfo *fi, gint mode, const Plan &plan) {
        answer_next_dialog(GTK_RESPONSE_NONE, [plan](GtkDialog *d) {
            SeenChooser &s = seen_;
            // seen_ is static and keeps what the last run left. Without the reset, a line-ending
            // menu recorded by a Save As run would still be there in an Open run, which expects
            // null.
            s = SeenChooser();
            s.chooser = GTK_FILE_CHOOSER(d);
            s.title = gtk_window_get_title(GTK_WINDOW(d));
            GtkWidget *extra = gtk_file_chooser_get_extra_widget(s.chooser);
            // The coding menu is the one its label's mnemonic leads to.
            s.coding = GTK_COMBO_BOX(find_mnemonic_target(extra));
            for (GtkComboBox *combo : find_combo_boxes(extra))
                if (combo != s.coding)
                    s.lineend = combo;
            if (s.coding) {
                s.coding_active = gtk_combo_box_get_active(s.coding);
                GtkTreeModel *model = gtk_combo_box_get_model(s.coding);
                for (gint i = 0; i < gtk_tree_model_iter_n_children(model, nullptr); i++)
                    s.coding_items.push_back(combo_item_text(s.coding, i));
            }
            if (s.lineend)
                s.lineend_active = gtk_combo_box_get_active(s.lineend);
            // The plan is called here and not earlier: choose_file_steps() needs the live chooser,
            // and the record must hold the menus as they were before a step touches them.
            run_dialog_script(plan(s));
        });
        // The selector gets a copy, so the caller's record stays as the case built it, and run()
        // frees that copy itself. What comes back is a separate record owned by InfoPtr, or null
        // when the dialog was given up.
        DocumentInfo *copy = document_info_copy(fi);
        InfoPtr result(get_fileinfo_from_selector(copy, mode));
        document_info_free(copy);
        EXPECT_TRUE(dialog_script_done());
        return result;
    }

    // Chooses path and accepts, after the given steps.
    static Plan accept(const std::string &path, std::vector<ScriptStep> before = {}) {
        // Path and steps are captured by value, as the plan runs after accept() has returned. The
        // chooser's own steps go behind the given ones, so the menus are set before the file is
        // accepted.
        return [path, before](SeenChooser &s) {
            std::vector<ScriptStep> steps = before;
            for (ScriptStep &step : choose_file_steps(s.chooser, path))
                steps.push_back(std::move(step));
            return steps;
        };
    }

    static ScriptStep select_coding(gint index) {
        // The menu is looked up in seen_ when the step runs. Such steps are built before the
        // chooser exists, so reading seen_.coding outside the lambda would catch a null or stale
        // pointer.
        return {nullptr, [index] { gtk_combo_box_set_active(seen_.coding, index); }};
    }

    // Answers the Other Codeset dialog with name typed into its entry.
    static std::shared_ptr<SeenDialog> answer_codeset(const std::string &name, gint response,
                                                      bool *ok_insensitive_when_empty) {
        // The captures are copies, but ok_insensitive_when_empty is copied as a pointer: the bool
        // behind it must live until the dialog has been answered. The tests keep it in a local
        // that outlasts run().
        return answer_next_dialog(GTK_RESPONSE_NONE, [=](GtkDialog *d) {
            GtkWidget *ok = gtk_dialog_get_widget_for_response(d, GTK_RESPONSE_OK);
            GtkWidget *entry = gtk_window_get_focus(GTK_WINDOW(d));
            if (!GTK_IS_ENTRY(entry)) {
                ADD_FAILURE() << "the entry has no focus";
                gtk_dialog_response(d, GTK_RESPONSE_CANCEL);
                return;
            }
            *ok_insensitive_when_empty =
                gtk_entry_get_text(GTK_ENTRY(entry))[0] == '\0' && !gtk_widget_get_sensitive(ok);
            gtk_entry_set_text(GTK_ENTRY(entry), name.c_str());
            EXPECT_TRUE(gtk_widget_get_sensitive(ok));
            gtk_dialog_response(d, response);
        });
    }

    std::string existing_;
    static SeenChooser seen_;
};

SeenChooser SelectorTest::seen_;

TEST_F(SelectorTest, OpenPreselection) {
    // With a table of 10, say, Auto-Detect is 0, the locale 1, UTF-8 2 and Other Codeset 11, which
    // makes 12 items, or other + 1.
    const gint other = n_charsets() + 1;
    struct Case {
        const char *charset;
        gint forced;
        gint active;
        const char *other_label;
        const char *result;
    } cases[] = {
        {nullptr, 0, 0, "Other Codeset...", nullptr},
        // A detected set is detected again for the next file.
        {"ISO-8859-15", 0, 0, "Other Codeset...", nullptr},
        {"EUC-JP", 1, other, "Other Codeset (EUC-JP)", "EUC-JP"},
        // Matching ignores case: the first entry naming UTF-8 is the locale's.
        {"utf-8", 1, 1, "Other Codeset (utf-8)", "utf-8"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.charset ? c.charset : "(none)");
        InfoPtr fi = make_info(nullptr, c.charset, c.forced);
        InfoPtr got = run(fi.get(), 1, accept(existing_));
        ASSERT_TRUE(got);
        EXPECT_EQ(seen_.title, "Open");
        ASSERT_EQ(seen_.coding_items.size(), size_t(other + 1));
        EXPECT_EQ(seen_.coding_items[0], "Auto-Detect");
        EXPECT_EQ(seen_.coding_items[1], "Current Locale (UTF-8)");
        EXPECT_EQ(seen_.coding_items[2], "UTF-8");
        EXPECT_EQ(seen_.coding_items[other], c.other_label);
        EXPECT_EQ(seen_.coding_active, c.active);
        EXPECT_EQ(seen_.lineend, nullptr);
        EXPECT_STREQ(got->path, existing_.c_str());
        // EXPECT_STREQ accepts null on both sides, which the Auto-Detect rows rely on. The "utf-8"
        // row must keep its own spelling although the entry shown is the locale's.
        EXPECT_STREQ(got->charset, c.result);
        EXPECT_EQ(got->forced, c.forced);
    }
}

TEST_F(SelectorTest, SaveAsPreselection) {
    // There is no Auto-Detect here, so the locale is 0 and Other Codeset is n, the last of n + 1
    // items. With a table of 10 that is index 10 of 11 items.
    const gint n = n_charsets();
    struct Case {
        const char *charset;
        gint forced;
        char lineend;
        gint active;
        const char *other_label;
        gint lineend_active;
    } cases[] = {
        // Without a set the locale's entry shows; the record keeps none.
        {nullptr, 0, LINEEND_LF, 0, "Other Codeset...", 0},
        {"KOI8-R", 0, LINEEND_CR_LF, n, "Other Codeset (KOI8-R)", 1},
        {"utf-8", 0, LINEEND_CR, 0, "Other Codeset...", 2},
        {"EUC-JP", 1, LINEEND_LF, n, "Other Codeset (EUC-JP)", 0},
    };
    const std::string target = temp_dir() + "/new-name.txt";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.charset ? c.charset : "(none)");
        InfoPtr fi = make_info(nullptr, c.charset, c.forced, c.lineend);
        InfoPtr got = run(fi.get(), 0, accept(target));
        ASSERT_TRUE(got);
        EXPECT_EQ(seen_.title, "Save As");
        ASSERT_EQ(seen_.coding_items.size(), size_t(n + 1));
        EXPECT_EQ(seen_.coding_items[0], "Current Locale (UTF-8)");
        EXPECT_EQ(seen_.coding_items[n], c.other_label);
        EXPECT_EQ(seen_.coding_active, c.active);
        EXPECT_EQ(seen_.lineend_active, c.lineend_active);
        EXPECT_STREQ(got->path, target.c_str());
        EXPECT_STREQ(got->charset, c.charset);
        EXPECT_EQ(got->forced, c.forced);
        EXPECT_EQ(got->lineend, c.lineend);
    }
}

TEST_F(SelectorTest, ChosenEntriesReachTheRecord) {
    const std::string target = temp_dir() + "/chosen.txt";
    struct Case {
        gint mode;
        gint coding;
        gint lineend; // -1: untouched
        const char *charset;
        char code;
    } cases[] = {
        {0, 1, 2, "UTF-8", LINEEND_CR},
        {0, 0, 1, "UTF-8", LINEEND_CR_LF},
        {0, 1, 0, "UTF-8", LINEEND_LF},
        {1, 2, -1, "UTF-8", LINEEND_CR_LF}, // Open leaves the line ending to the file
        {1, 0, -1, nullptr, LINEEND_CR_LF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " coding " << c.coding);
        InfoPtr fi = make_info(nullptr, "KOI8-R", 0, LINEEND_CR_LF);
        std::vector<ScriptStep> before = {select_coding(c.coding)};
        // Open has no line-ending menu, so a step for it would act on null; -1 keeps it out. The
        // reference to c is good because run() plays the steps before the iteration ends.
        if (c.lineend >= 0)
            before.push_back(
                {nullptr, [&c] { gtk_combo_box_set_active(seen_.lineend, c.lineend); }});
        InfoPtr got = run(fi.get(), c.mode, accept(c.mode ? existing_ : target, before));
        ASSERT_TRUE(got);
        EXPECT_STREQ(got->charset, c.charset);
        EXPECT_EQ(got->lineend, c.code);
    }
}

TEST_F(SelectorTest, TypedCodeset) {
    const gint n = n_charsets();
    struct Case {
        const char *typed;
        gint response;
        const char *message; // shown after OK; null for none
        const char *charset;
        gint forced;
        gint active; // where the menu ends up
        const char *other_label;
    } cases[] = {
        {"EUC-JP", GTK_RESPONSE_OK, nullptr, "EUC-JP", 1, n, "Other Codeset (EUC-JP)"},
        {"NO-SUCH-SET", GTK_RESPONSE_OK, "'NO-SUCH-SET' is not supported", "UTF-8", 0, 1,
         "Other Codeset..."},
        {"EUC-JP", GTK_RESPONSE_CANCEL, nullptr, "UTF-8", 0, 1, "Other Codeset..."},
    };
    const std::string target = temp_dir() + "/typed.txt";
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.typed << " " << c.response);
        InfoPtr fi = make_info(nullptr, nullptr, 0);
        bool ok_insensitive = false;
        gint active = -1;
        std::string label;
        InfoPtr got = run(fi.get(), 0,
                          accept(target, {select_coding(1),
                                          {nullptr, [&] {
                                               // The answer is armed before the entry is chosen,
                                               // since gtk_combo_box_set_active() emits "changed"
                                               // at once and the codeset dialog runs inside that
                                               // call. A row with a message needs a second answer
                                               // queued behind the first. When the call returns,
                                               // the menu has settled and its index and label can
                                               // be read.
                                               answer_codeset(c.typed, c.response, &ok_insensitive);
                                               if (c.message)
                                                   answer_next_dialog(GTK_RESPONSE_OK);
                                               gtk_combo_box_set_active(seen_.coding, n);
                                               active = gtk_combo_box_get_active(seen_.coding);
                                               label = combo_item_text(seen_.coding, n);
                                           }}}));
        ASSERT_TRUE(got);
        EXPECT_TRUE(ok_insensitive);
        // Entry 1 was chosen before Other Codeset, so a refused or cancelled name falls back to 1
        // and to "UTF-8" with forced still 0. An accepted name stays on n, shows in the label and
        // sets forced to 1.
        EXPECT_EQ(active, c.active);
        EXPECT_EQ(label, c.other_label);
        EXPECT_STREQ(got->charset, c.charset);
        EXPECT_EQ(got->forced, c.forced);
    }
}

TEST_F(SelectorTest, ListedEntryAfterTypedOneStaysForced) {
    InfoPtr fi = make_info(nullptr, nullptr, 0);
    bool ok_insensitive = false;
    const gint n = n_charsets();
    InfoPtr got = run(fi.get(), 0,
                      accept(temp_dir() + "/forced.txt",
                             {{nullptr,
                               [&] {
                                   answer_codeset("EUC-JP", GTK_RESPONSE_OK, &ok_insensitive);
                                   gtk_combo_box_set_active(seen_.coding, n);
                               }},
                              select_coding(1)}));
    ASSERT_TRUE(got);
    EXPECT_STREQ(got->charset, "UTF-8");
    // The accepted EUC-JP had set forced to 1, and the later pick of entry 1 changes the charset
    // alone. In TypedCodeset the same UTF-8 comes back with 0 where the typed name was not taken.
    EXPECT_EQ(got->forced, 1);
}

TEST_F(SelectorTest, ForcedSetFillsTheCodesetEntry) {
    InfoPtr fi = make_info(nullptr, "EUC-JP", 1);
    std::string prefilled;
    InfoPtr got = run(
        fi.get(), 0,
        accept(temp_dir() + "/prefilled.txt",
               {select_coding(0), {nullptr, [&] {
                                       answer_next_dialog(GTK_RESPONSE_CANCEL, [&](GtkDialog *d) {
                                           GtkWidget *e = gtk_window_get_focus(GTK_WINDOW(d));
                                           if (GTK_IS_ENTRY(e))
                                               prefilled = gtk_entry_get_text(GTK_ENTRY(e));
                                       });
                                       // The record starts on the Other Codeset entry, and setting
                                       // a combo box to the entry it already shows emits no
                                       // "changed". Choosing entry 0 first makes this a real
                                       // change that opens the dialog.
                                       gtk_combo_box_set_active(seen_.coding, n_charsets());
                                   }}}));
    ASSERT_TRUE(got);
    // The locale's entry was chosen first; cancelling the entry goes back to it.
    EXPECT_EQ(prefilled, "UTF-8");
    EXPECT_STREQ(got->charset, "UTF-8");
}

TEST_F(SelectorTest, AcceptedDirectoryIsEntered) {
    const std::string dir = temp_dir() + "/folder";
    g_mkdir_with_parents(dir.c_str(), 0700);
    const std::string inside = dir + "/inside.txt";
    g_file_set_contents(inside.c_str(), "x", -1, nullptr);
    InfoPtr fi = make_info(nullptr, nullptr, 0);
    std::string folder_after;
    InfoPtr got = run(fi.get(), 1, [&](SeenChooser &s) {
        std::vector<ScriptStep> steps = choose_file_steps(s.chooser, dir);
        // Waits until the chooser has moved into the folder, as choosing the inner file sooner
        // could race with that change. s refers to the static seen_, so the reference outlives the
        // plan.
        steps.push_back({[&s, dir] {
                             GCharPtr f(gtk_file_chooser_get_current_folder(s.chooser));
                             return f && dir == f.get();
                         },
                         [&] { folder_after = dir; }});
        for (ScriptStep &step : choose_file_steps(s.chooser, inside))
            steps.push_back(std::move(step));
        return steps;
    });
    ASSERT_TRUE(got);
    EXPECT_EQ(folder_after, dir);
    EXPECT_STREQ(got->path, inside.c_str());
}

TEST_F(SelectorTest, OverwriteQuestion) {
    struct Case {
        gint answer;
        bool returned;
    } cases[] = {
        {GTK_RESPONSE_YES, true},
        {GTK_RESPONSE_CANCEL, false},
        {GTK_RESPONSE_DELETE_EVENT, false},
    };
    for (const Case &c : cases) {
        InfoPtr fi = make_info(nullptr, nullptr, 0);
        std::shared_ptr<SeenDialog> question;
        InfoPtr got =
            run(fi.get(), 0,
                accept(existing_, {{nullptr, [&] { question = answer_next_dialog(c.answer); }}}));
        ASSERT_TRUE(question && question->seen);
        EXPECT_EQ(question->text, "'existing.txt' already exists. Overwrite?");
        // Cancel and closing the question give up the whole dialog and return null. The answer No
        // behaves differently and has its own test below.
        EXPECT_EQ(bool(got), c.returned) << c.answer;
    }
}

TEST_F(SelectorTest, OverwriteNoReturnsToTheChooser) {
    InfoPtr fi = make_info(nullptr, nullptr, 0);
    std::shared_ptr<SeenDialog> question;
    const std::string other = temp_dir() + "/second-choice.txt";
    InfoPtr got = run(fi.get(), 0, [&](SeenChooser &s) {
        std::vector<ScriptStep> steps = {
            {nullptr, [&] { question = answer_next_dialog(GTK_RESPONSE_NO); }}};
        for (ScriptStep &step : choose_file_steps(s.chooser, existing_))
            steps.push_back(std::move(step));
        // Running again makes the chooser modal once more.
        steps.push_back(
            {[&] { return question->seen && gtk_window_get_modal(GTK_WINDOW(s.chooser)); },
             nullptr});
        // These come after the wait, so the second name is entered once No has brought the chooser
        // back and not while the question is still up.
        for (ScriptStep &step : choose_file_steps(s.chooser, other))
            steps.push_back(std::move(step));
        return steps;
    });
    ASSERT_TRUE(got);
    EXPECT_STREQ(got->path, other.c_str());
}

} // namespace
