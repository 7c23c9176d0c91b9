// SPDX-License-Identifier: GPL-2.0-or-later
// A seeded random soak of the real window: thousands of user actions (typing, deleting,
// moving, selecting, pasting, Undo and Redo, indenting, Find, Replace all, Jump To, the
// Options toggles, saving and reopening) with the dialogs answered, and checkpoints that the
// saved file, the undo history and the title agree with the text.
//   VELLIT_SOAK_SEED=<n>     runs a chosen seed; "clock" takes one from the clock (the seed
//                            is printed on failure)
//   VELLIT_SOAK_ACTIONS=<n>  the number of actions (20,000 by default)
//   VELLIT_SOAK_TRACE=1      prints each action, with the text before it
#include "app/commands.h"
#include "base/gptr.h"
#include "base/menu_items.h"
#include "file/file.h"
#include "search/search.h"
#include "support/edit_helpers.h"
#include "support/editor_fixture.h"
#include "support/files.h"
#include "support/search_support.h"
#include "support/watchdog.h"
#include "view/hlight.h"
#include "view/undo.h"
#include "view/view.h"

#include <cstdio>
#include <functional>
#include <gdk/gdkkeysyms.h>
#include <iterator>
#include <random>
#include <set>
#include <string>

namespace {

// Picks weighted random actions from one seeded generator, plays them on the editor window and
// compares the outcome with saved_, the test's own copy of what the file holds. run_action() draws
// and performs an action; after 25 of them checkpoint() walks the undo history towards the saved
// step and forward again. save() renews saved_ and reopen() relies on it, so a reopen has to
// follow a save with no edit between. Modal dialogs are answered by the timer of DialogAnswers,
// and the action for a form has to be set before the key that opens it.
constexpr int DEFAULT_ACTIONS = 20000;
constexpr int CHECK_EVERY = 25;
constexpr int UNDO_WALK_LIMIT = 400;
constexpr int SECONDS_PER_THOUSAND = 60; // the watchdog's allowance, sanitizer build included

const char ORIGINAL[] = "first line\n\tsecond\n    third\n\n  fifth line here\nlast\n";
const char *const PIECES[] = {"a", "b", "x", "y", " ", " ", "\t", "\u00e9", "\u2192", "line"};
const char *const PASTES[] = {"pasted", "two\nlines", "\u00e9", "\t  ", "\n\n", "a\n\tb\n  c"};
// Neither ORIGINAL nor the other lists contain a z, so "zz" is the search that finds nothing.
const char *const SEARCHES[] = {"a", "line", "x", "\u00e9", "zz", " "};
const char *const REPLACEMENTS[] = {"", "b", "LINE", "\u2192", "  "};
const guint MOVE_KEYS[] = {GDK_Left, GDK_Right, GDK_Up,        GDK_Down,
                           GDK_Home, GDK_End,   GDK_Page_Down, GDK_Page_Up};

// Answers every modal dialog at once: a message dialog with its only button, the Find,
// Replace and Jump To dialogs with the action the test set for them.
class DialogAnswers {
  public:
    // The timeout also fires in the nested main loop of a modal dialog, which is how the dialog
    // gets its answer while the code that opened it is still waiting.
    DialogAnswers() { timer_ = g_timeout_add(1, tick, this); }
    ~DialogAnswers() { g_source_remove(timer_); }
    DialogAnswers(const DialogAnswers &) = delete;
    DialogAnswers &operator=(const DialogAnswers &) = delete;

    void next_form(std::function<void(GtkDialog *)> act) { form_ = std::move(act); }
    int messages = 0;

  private:
    static gboolean tick(gpointer data) {
        auto *self = static_cast<DialogAnswers *>(data);
        GList *toplevels = gtk_window_list_toplevels();
        for (GList *l = toplevels; l; l = l->next) {
            GtkWidget *w = GTK_WIDGET(l->data);
            // A dialog can stay mapped for a while after its response, so the answered set keeps a
            // later tick from responding to it twice.
            if (GTK_IS_DIALOG(w) && gtk_widget_get_mapped(w) &&
                gtk_window_get_modal(GTK_WINDOW(w)) && !self->answered_.count(w)) {
                self->answer(GTK_DIALOG(w));
                // One dialog a tick: answering can destroy windows, and the list holds no
                // references to the ones still ahead.
                break;
            }
        }
        g_list_free(toplevels);
        return TRUE;
    }
    // Drops the address once the dialog is gone. A later dialog may be allocated at the same
    // address and would otherwise pass for one already answered, leaving it open.
    static void forget(gpointer data, GObject *dialog) {
        static_cast<DialogAnswers *>(data)->answered_.erase(GTK_WIDGET(dialog));
    }
    void answer(GtkDialog *dialog) {
        answered_.insert(GTK_WIDGET(dialog));
        g_object_weak_ref(G_OBJECT(dialog), forget, this);
        if (GTK_IS_MESSAGE_DIALOG(dialog)) {
            messages++;
            gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL);
            return;
        }
        // Taken out and cleared before it runs, so an action serves one dialog. A moved-from
        // std::function is not certain to be empty, hence the explicit null.
        auto act = std::move(form_);
        form_ = nullptr;
        if (act)
            act(dialog);
        else
            gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL);
    }

    guint timer_ = 0;
    std::function<void(GtkDialog *)> form_;
    std::set<GtkWidget *> answered_;
};

class SoakTest : public EditorTest {
  protected:
    void TearDown() override {
        set_auto_indent(false);
        set_check("/Options/Word Wrap", false);
        set_check("/Options/Line Numbers", false);
        // Ctrl+Tab flips the width instead of setting it, so tab_width_toggled_ keeps the parity
        // and one more press undoes an odd count.
        if (tab_width_toggled_)
            send_key(GDK_Tab, GDK_CONTROL_MASK);
        EditorTest::TearDown();
    }

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    template <typename T, size_t N> T any(T (&list)[N]) { return list[pick(int(N))]; }
    // The extra one admits the end of the buffer: a text of 5 characters gives 0 to 5, an empty
    // one gives 0.
    gint any_offset() { return pick(gtk_text_buffer_get_char_count(buffer()) + 1); }

    static void set_check(const char *path, bool on) {
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(menu_get_item(path)), on);
    }
    // As the menu does it: the item is activated and toggles.
    static void toggle(const char *path) {
        gtk_menu_item_activate(GTK_MENU_ITEM(menu_get_item(path)));
    }

    // Draws nothing from rng_, so a traced run plays the same actions as an untraced one.
    void note(const std::string &what) {
        if (trace_)
            fprintf(stderr, "  %s (selection %s)\n", what.c_str(),
                    selection_marks(buffer()).c_str());
    }

    void press(guint key, int times, guint mods = 0) {
        note("key " + std::string(gdk_keyval_name(key)) + " x" + std::to_string(times) + " mods " +
             std::to_string(mods));
        for (int i = 0; i < times; i++)
            send_key(key, mods);
    }

    void type_run() {
        std::string s;
        for (int i = 1 + pick(6); i > 0; i--)
            s += any(PIECES);
        note("type \"" + s + "\"");
        type_text(s);
    }

    void move_or_select() {
        const guint shift = pick(3) == 0 ? GDK_SHIFT_MASK : 0;
        switch (pick(4)) {
        case 0:
            place_cursor(any_offset());
            break;
        case 1:
            select_range(any_offset(), any_offset());
            break;
        case 2:
            send_key(pick(2) ? GDK_Home : GDK_End, GDK_CONTROL_MASK | shift);
            break;
        default:
            press(any(MOVE_KEYS), 1 + pick(3), shift);
            break;
        }
    }

    void find() {
        const std::string s = any(SEARCHES);
        answers_.next_form([s](GtkDialog *d) {
            GtkWidget *entry = dialog_find_widget(d, GTK_TYPE_ENTRY);
            gtk_editable_delete_text(GTK_EDITABLE(entry), 0, -1);
            dialog_type(entry, s);
            send_key_to(GTK_WIDGET(d), GDK_Return);
        });
        send_key(GDK_f, GDK_CONTROL_MASK);
    }

    void find_again() {
        // Before any accepted Find the items are insensitive and the keys do nothing.
        send_key(GDK_F3, pick(2) ? GDK_SHIFT_MASK : 0);
    }

    void replace_all() {
        SearchState &st = search_state();
        // The strings go straight into the shared search state, freeing the old ones, and the form
        // answers OK without typing. One draw in thirty replaces a space by two, which doubles the
        // spaces in the text.
        st.search_string.reset(g_strdup(any(SEARCHES)));
        st.replace_string.reset(g_strdup(any(REPLACEMENTS)));
        st.replace_all = 1;
        answers_.next_form([](GtkDialog *d) { gtk_dialog_response(d, GTK_RESPONSE_OK); });
        send_key(GDK_h, GDK_CONTROL_MASK);
    }

    void jump() {
        const std::string line = std::to_string(1 + pick(gtk_text_buffer_get_line_count(buffer())));
        answers_.next_form([line](GtkDialog *d) {
            GtkWidget *spin = dialog_labelled(d, "_Line number:");
            dialog_type(spin, ""); // focus, which selects the number shown
            dialog_type(spin, line);
            send_key_to(GTK_WIDGET(d), GDK_Return);
        });
        send_key(GDK_j, GDK_CONTROL_MASK);
    }

    void save() {
        send_key(GDK_s, GDK_CONTROL_MASK);
        // The buffer becomes the new reference, then the bytes on disk must equal it. A failed
        // assertion leaves just this function, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        saved_ = text();
        ASSERT_FALSE(buffer_modified());
        ASSERT_EQ(file_bytes(path_), saved_) << "the saved file is not the buffer";
    }

    // What File -> Open does once the chooser has returned the same file.
    void reopen() {
        // Has to come straight after a save, or at the start when the file was just written: 0 is
        // expected for a buffer without changes, and the text read must equal saved_.
        ASSERT_EQ(check_text_modification(), 0);
        ASSERT_TRUE(open_document(path_));
        ASSERT_EQ(text(), saved_);
        ASSERT_EQ(title().find('*'), std::string::npos);
    }

    void save_and_maybe_reopen() {
        ASSERT_NO_FATAL_FAILURE(save());
        if (pick(3) == 0) {
            ASSERT_NO_FATAL_FAILURE(reopen());
        }
    }

    void run_action() {
        // The 24 slots set the odds: four for typing, three for moving, two for Undo. 22 and 23
        // fall to default, so a save comes one time in twelve and a reopen one time in thirty-six.
        const int action = pick(24);
        if (trace_) {
            GCharPtr shown(g_strescape(text().c_str(), nullptr));
            fprintf(stderr, "action %d, selection %s, text \"%s\"\n", action,
                    selection_marks(buffer()).c_str(), shown.get());
        }
        switch (action) {
        case 0:
        case 1:
        case 2:
        case 3:
            return type_run();
        case 4:
            return press(GDK_BackSpace, 1 + pick(4));
        case 5:
            return press(GDK_Delete, 1 + pick(4));
        case 6:
        case 7:
        case 8:
            return move_or_select();
        case 9:
            if (pick(2))
                select_range(any_offset(), any_offset());
            ASSERT_TRUE(paste_with_keys(any(PASTES)));
            return;
        case 10:
        case 11:
            return press(GDK_z, 1 + pick(3), GDK_CONTROL_MASK);
        case 12:
            return press(GDK_y, 1 + pick(2), GDK_CONTROL_MASK);
        case 13:
            select_range(any_offset(), any_offset());
            return send_key(GDK_Tab);
        case 14:
            return send_key(GDK_ISO_Left_Tab, GDK_SHIFT_MASK);
        case 15:
            if (pick(4) == 0)
                toggle("/Options/Auto Indent");
            return send_key(GDK_Return);
        case 16:
            return find();
        case 17:
            return find_again();
        case 18:
            return replace_all();
        case 19:
            return jump();
        case 20:
            return toggle(pick(2) ? "/Options/Word Wrap" : "/Options/Line Numbers");
        case 21:
            tab_width_toggled_ = !tab_width_toggled_;
            return send_key(GDK_Tab, GDK_CONTROL_MASK);
        default:
            return save_and_maybe_reopen();
        }
    }

    // The title's "*" shows whenever the text differs from the file; Undo back to the saved
    // step gives the saved text, and Redo returns to where the walk began.
    void checkpoint() {
        const std::string now = text();
        const bool starred = title().rfind("*", 0) == 0;
        // Tested one way round: typing a letter and deleting it again may leave the star on a text
        // equal to the file's, and that is accepted.
        if (now != saved_) {
            ASSERT_TRUE(starred) << "text differs from the file, yet no '*' in " << title();
        }
        if (!starred) {
            ASSERT_EQ(now, saved_) << "no '*', yet the text is not the file's";
        }
        int undone = 0;
        // The saved step may be out of reach: a change made after undoing past it discards it, and
        // Redo steps are not searched. The walk then ends at the oldest step or the limit with the
        // buffer still modified, and the comparison below is skipped.
        while (buffer_modified() && item_sensitive("/Edit/Undo") && undone < UNDO_WALK_LIMIT) {
            undo_undo(buffer());
            undone++;
        }
        if (!buffer_modified()) {
            ASSERT_EQ(text(), saved_) << "Undo back to the saved step, " << undone << " steps";
            ASSERT_EQ(title().find('*'), std::string::npos);
        }
        for (; undone > 0; undone--)
            undo_redo(buffer());
        ASSERT_EQ(text(), now) << "Redo did not come back";
    }

    std::mt19937 rng_;
    DialogAnswers answers_;
    std::string path_;
    std::string saved_;
    bool tab_width_toggled_ = false;
    bool trace_ = g_getenv("VELLIT_SOAK_TRACE") != nullptr;
};

constexpr unsigned DEFAULT_SEED = 1;

unsigned soak_seed() {
    const gchar *chosen = g_getenv("VELLIT_SOAK_SEED");
    if (!chosen)
        return DEFAULT_SEED;
    if (g_strcmp0(chosen, "clock") == 0)
        return unsigned(g_get_real_time() % 1000000);
    return unsigned(g_ascii_strtoull(chosen, nullptr, 10));
}

int soak_actions() {
    if (const gchar *n = g_getenv("VELLIT_SOAK_ACTIONS"))
        return int(g_ascii_strtoll(n, nullptr, 10));
    return DEFAULT_ACTIONS;
}

TEST_F(SoakTest, RandomUserActionsKeepFileUndoAndTitleInStep) {
    const unsigned seed = soak_seed();
    const int actions = soak_actions();
    // Whole thousands count: 20000 actions allow 120 + 20 * 60 = 1320 seconds, 1500 allow 180, and
    // fewer than 1000 just the 120.
    watchdog_allow(120 + actions / 1000 * SECONDS_PER_THOUSAND);
    SCOPED_TRACE("VELLIT_SOAK_SEED=" + std::to_string(seed));
    rng_.seed(seed);
    if (hlight_check_searched())
        hlight_toggle_searched(buffer());

    path_ = temp_dir() + "/soak.txt";
    ASSERT_TRUE(g_file_set_contents(path_.c_str(), ORIGINAL, -1, nullptr));
    saved_ = ORIGINAL;
    ASSERT_NO_FATAL_FAILURE(reopen());

    const gint64 start = g_get_monotonic_time();
    for (int i = 0; i < actions; i++) {
        SCOPED_TRACE("action " + std::to_string(i));
        ASSERT_NO_FATAL_FAILURE(run_action());
        if (i % CHECK_EVERY == CHECK_EVERY - 1) {
            ASSERT_NO_FATAL_FAILURE(checkpoint());
        }
    }
    // The last random save may lie far back, so the final text makes the trip to disk and back
    // once more.
    ASSERT_NO_FATAL_FAILURE(save());
    ASSERT_NO_FATAL_FAILURE(reopen());
    const double seconds = double(g_get_monotonic_time() - start) / 1e6;
    printf("soak: seed %u, %d actions in %.1f s, %.0f actions per second, %d messages answered\n",
           seed, actions, seconds, actions / seconds, answers_.messages);
    RecordProperty("actions_per_second", int(actions / seconds));
}

} // namespace
