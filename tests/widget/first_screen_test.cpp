// SPDX-License-Identifier: GPL-2.0-or-later
// Large files go into the buffer in steps, their first screen drawn first: the document they
// leave, and the input that comes meanwhile, are those of a load in one piece.
#include "app/commands.h"
#include "app/document.h"
#include "base/gptr.h"
#include "file/file.h"
#include "support/editor_fixture.h"
#include "support/files.h"
#include "support/large_text.h"
#include "support/watchdog.h"
#include "view/undo.h"

#include <cstring>
#include <functional>
#include <gdk/gdkkeysyms.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

class FirstScreenTest : public EditorTest {
  protected:
    std::string path(const std::string &name) { return temp_dir() + "/" + name; }
};

// The file's bytes for text, in the set given and with each LF written as eol.
std::string file_bytes_for(const std::string &text, const char *charset, const char *eol) {
    std::string lines;
    for (char c : text) {
        if (c == '\n')
            lines += eol;
        else
            lines += c;
    }
    if (g_ascii_strcasecmp(charset, "UTF-8") == 0)
        return lines;
    gsize len = 0;
    GCharPtr bytes(
        g_convert(lines.data(), gssize(lines.size()), charset, "UTF-8", nullptr, &len, nullptr));
    EXPECT_TRUE(bytes) << charset;
    return bytes ? std::string(bytes.get(), len) : "";
}

struct FirstExpose {
    gint chars = -1; // the buffer's characters when the view's text was first drawn
};

gboolean cb_first_expose(GtkWidget *view, GdkEventExpose *event, FirstExpose *seen) {
    if (seen->chars < 0 &&
        event->window == gtk_text_view_get_window(GTK_TEXT_VIEW(view), GTK_TEXT_WINDOW_TEXT))
        seen->chars = gtk_text_buffer_get_char_count(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)));
    return FALSE;
}

struct LoadCase {
    const char *what;
    gsize text_size; // of the text as the buffer holds it
    const char *file_charset;
    const char *eol;
    const char *charset; // as detected
    char lineend;
    bool two_steps;
};

class FirstScreenLoadTest : public FirstScreenTest {
  protected:
    // at_start: read as the file named at start-up, by the worker that starts before the window.
    void check_load(const LoadCase &c, bool at_start = false) {
        SCOPED_TRACE(std::string(c.what) + (at_start ? ", at start-up" : ""));
        const std::string want = sample_text(c.text_size);
        const std::string file = path("large.txt");
        write_file(file, file_bytes_for(want, c.file_charset, c.eol));
        set_text("what was there before");
        FirstExpose seen;
        const gulong handler =
            g_signal_connect_after(view(), "expose-event", G_CALLBACK(cb_first_expose), &seen);
        if (at_start)
            prefetch_at_start(file);
        ASSERT_TRUE(open_document(file));
        g_signal_handler_disconnect(view(), handler);
        EXPECT_TRUE(text() == want) << "the buffer holds " << text().size() << " bytes";
        EXPECT_EQ(cursor_offset(), 0);
        EXPECT_FALSE(gtk_text_buffer_get_modified(buffer()));
        EXPECT_EQ(title(), "large.txt");
        EXPECT_FALSE(item_sensitive("/Edit/Undo"));
        EXPECT_FALSE(item_sensitive("/File/Save"));
        EXPECT_STREQ(pub->fi->charset, c.charset);
        EXPECT_EQ(pub->fi->lineend, c.lineend);
        const gint all = gtk_text_buffer_get_char_count(buffer());
        if (c.two_steps)
            EXPECT_TRUE(seen.chars > 0 && seen.chars < all) << "first drawn with " << seen.chars;
        else
            EXPECT_TRUE(seen.chars < 0 || seen.chars == all) << "first drawn with " << seen.chars;
        // Typing after it is one step that Undo takes back to the text as read. Typing runs
        // the main loop, where the view goes on laying out the rest: a huge text is left.
        if (c.text_size < (gsize(10) << 20)) {
            type_text("ab");
            on_edit_undo();
            EXPECT_TRUE(text() == want);
            EXPECT_FALSE(gtk_text_buffer_get_modified(buffer()));
        }
        set_text("");
    }
};

TEST_F(FirstScreenLoadTest, TwoStepsLeaveWhatOneWouldLeave) {
    const LoadCase cases[] = {
        {"just below the size", FILE_FIRST_SCREEN_FROM - 1, "UTF-8", "\n", "UTF-8", LINEEND_LF,
         false},
        {"at the size", FILE_FIRST_SCREEN_FROM, "UTF-8", "\n", "UTF-8", LINEEND_LF, true},
        {"CR LF line breaks", FILE_FIRST_SCREEN_FROM + 10, "UTF-8", "\r\n", "UTF-8", LINEEND_CR_LF,
         true},
        {"detected Latin-1", FILE_FIRST_SCREEN_FROM + 10, "ISO-8859-1", "\n", "ISO-8859-15",
         LINEEND_LF, true},
    };
    for (const LoadCase &c : cases)
        for (bool at_start : {false, true})
            check_load(c, at_start);
}

TEST_F(FirstScreenLoadTest, HundredMegabytes) {
    for (bool at_start : {false, true})
        check_load({"100 MB", gsize(100) << 20, "UTF-8", "\n", "UTF-8", LINEEND_LF, true},
                   at_start);
}

// The file named at start-up changes while its first screen is shown, before the rest is read:
// the document is the file as it is then.
TEST_F(FirstScreenTest, AFileChangedWhileItsStartIsShownIsReadAgain) {
    const std::string before = sample_text(FILE_FIRST_SCREEN_FROM + 1000),
                      after = sample_text(FILE_FIRST_SCREEN_FROM + 2000);
    const std::string file = path("changed.txt");
    struct Case {
        const char *what;
        std::function<void()> change;
        std::string want;
    } cases[] = {
        {"written again", [&] { write_file(file, after); }, after},
        {"written again, as short as before",
         [&] { write_file(file, std::string(before.size(), 'b')); },
         std::string(before.size(), 'b')},
        {"gone", [&] { unlink(file.c_str()); }, ""},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        write_file(file, before);
        prefetch_at_start(file);
        at_next_change(buffer(), &c.change);
        ASSERT_TRUE(open_document(file));
        EXPECT_TRUE(text() == c.want) << "the buffer holds " << text().size() << " bytes";
        EXPECT_EQ(cursor_offset(), 0);
        EXPECT_FALSE(gtk_text_buffer_get_modified(buffer()));
        EXPECT_FALSE(item_sensitive("/Edit/Undo"));
        set_text("");
    }
}

void cb_inserted(GtkTextBuffer *, GtkTextIter *, gchar *text, gint len,
                 std::vector<std::string> *pieces) {
    pieces->emplace_back(text, gsize(len));
}

// A document with lines too wide for the view, which cuts them into runs, goes in by whole
// lines: the view lays a line out once, not once more with each piece of it.
TEST_F(FirstScreenTest, LinesTooWideGoInWhole) {
    const std::string want = sample_text(gsize(100) << 10) + std::string(gsize(3) << 19, 'w') +
                             "\n" + sample_text(gsize(3) << 20);
    const std::string file = path("wide.txt");
    write_file(file, want);
    std::vector<std::string> pieces;
    const gulong handler =
        g_signal_connect(buffer(), "insert-text", G_CALLBACK(cb_inserted), &pieces);
    ASSERT_TRUE(start_open(file));
    type_text("ab"); // at the top, while the rest goes in
    ASSERT_TRUE(finish_load());
    g_signal_handler_disconnect(buffer(), handler);
    EXPECT_TRUE(text() == "ab" + want);
    EXPECT_EQ(gtk_text_view_get_wrap_mode(GTK_TEXT_VIEW(view())), GTK_WRAP_CHAR);
    ASSERT_GT(pieces.size(), 4u);
    std::string in;
    for (gsize i = 0; i < pieces.size(); i++) {
        if (pieces[i] == "a" || pieces[i] == "b")
            continue;
        in += pieces[i];
        // The first screen may end inside a line; the pieces after it end where lines do.
        if (i > 0 && in.size() < want.size()) {
            EXPECT_EQ(pieces[i].back(), '\n') << "piece " << i << " of " << pieces[i].size();
        }
    }
    EXPECT_TRUE(in == want);
    set_text("");
}

// A key press and its release, as queue_key puts them.
struct Key {
    guint keyval;
    guint modifiers = 0;
};

std::vector<Key> typed(const std::string &text) {
    std::vector<Key> keys;
    for (char c : text)
        keys.push_back({c == '\n' ? guint(GDK_Return) : gdk_unicode_to_keyval(guchar(c))});
    return keys;
}

std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<Key> times(int n, Key key) {
    return std::vector<Key>(gsize(n), key);
}

// What the keys leave, compared whole.
struct Outcome {
    std::string text, saved;
    gint cursor = 0, bound = 0;
    bool modified = false;
    std::vector<std::string> history; // the text and cursor after each Undo, in turn
    bool operator==(const Outcome &o) const {
        return text == o.text && saved == o.saved && cursor == o.cursor && bound == o.bound &&
               modified == o.modified && history == o.history;
    }
};

std::string digest_of(const std::string &text) {
    GCharPtr sum(g_compute_checksum_for_data(
        G_CHECKSUM_MD5, reinterpret_cast<const guchar *>(text.data()), text.size()));
    return sum.get();
}

class LoadInputTest : public FirstScreenTest {
  protected:
    void queue(const std::vector<Key> &keys) {
        for (const Key &k : keys)
            queue_key(k.keyval, k.modifiers);
    }
    Outcome outcome(const std::string &file) {
        Outcome o;
        o.text = text();
        o.saved = digest_of(file_bytes(file));
        GtkTextIter insert, bound;
        gtk_text_buffer_get_iter_at_mark(buffer(), &insert, gtk_text_buffer_get_insert(buffer()));
        gtk_text_buffer_get_iter_at_mark(buffer(), &bound,
                                         gtk_text_buffer_get_selection_bound(buffer()));
        o.cursor = gtk_text_iter_get_offset(&insert);
        o.bound = gtk_text_iter_get_offset(&bound);
        o.modified = gtk_text_buffer_get_modified(buffer());
        for (int steps = 0; item_sensitive("/Edit/Undo") && steps < 100; steps++) {
            undo_undo(buffer());
            o.history.push_back(digest_of(text()) + " " + std::to_string(cursor_offset()));
        }
        return o;
    }
    // The keys sent once the whole text is in, or while it goes in: queued at its first screen
    // (first) or as its first piece goes in.
    enum When { AFTER, AT_FIRST_SCREEN, AT_FIRST_PIECE };
    Outcome run(const std::string &file, const std::string &bytes, const std::vector<Key> &keys,
                When when) {
        write_file(file, bytes);
        set_text("");
        EXPECT_TRUE(start_open(file));
        EXPECT_TRUE(when == AFTER || document_loading());
        if (when == AFTER) {
            EXPECT_TRUE(finish_load());
        }
        std::function<void()> send = [&] { queue(keys); };
        if (when == AT_FIRST_PIECE)
            at_next_change(buffer(), &send);
        else
            queue(keys);
        EXPECT_TRUE(finish_load());
        flush();
        EXPECT_FALSE(document_loading());
        return outcome(file);
    }
};

// Each sequence of keys leaves the document, its history and the file as it would after the
// whole text is in, whenever the keys come.
TEST_F(LoadInputTest, KeysDuringTheLoadActAsAfterIt) {
    watchdog_allow(600); // some 20 loads, slow under the sanitizers
    const std::string bytes = sample_text(gsize(3) << 20);
    const std::string file = path("keys.txt");
    const Key down{GDK_Down}, page_down{GDK_Page_Down};
    struct Case {
        const char *what;
        std::vector<Key> keys;
    } cases[] = {
        {"typing at the top", typed("abc d")},
        {"moves inside the shown part", times(3, down) + times(5, {GDK_Right}) + typed("x") +
                                            times(2, {GDK_Down, GDK_SHIFT_MASK}) + typed("y")},
        {"Page Down past the first screen", times(90, page_down) + typed("p")},
        {"Ctrl+End", std::vector<Key>{{GDK_End, GDK_CONTROL_MASK}} + typed("e")},
        {"Ctrl+F with the needle and Return",
         std::vector<Key>{{GDK_f, GDK_CONTROL_MASK}} + typed("line 12345 \nX")},
        {"Ctrl+J with a line", std::vector<Key>{{GDK_j, GDK_CONTROL_MASK}} + typed("5\nJ")},
        {"Ctrl+S", typed("s") + std::vector<Key>{{GDK_s, GDK_CONTROL_MASK}} + typed("t")},
        {"Ctrl+A", typed("a") + std::vector<Key>{{GDK_a, GDK_CONTROL_MASK}} + typed("b")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome after = run(file, bytes, c.keys, AFTER);
        for (When when : {AT_FIRST_SCREEN, AT_FIRST_PIECE}) {
            SCOPED_TRACE(when == AT_FIRST_SCREEN ? "at the first screen" : "at the first piece");
            const Outcome during = run(file, bytes, c.keys, when);
            EXPECT_TRUE(during == after)
                << "cursor " << during.cursor << "/" << after.cursor << ", bound " << during.bound
                << "/" << after.bound << ", steps " << during.history.size() << "/"
                << after.history.size() << ", text " << (during.text == after.text) << ", saved "
                << (during.saved == after.saved);
        }
    }
}

// A key that needs nothing of the rest is handled before the rest is in.
TEST_F(LoadInputTest, TypingAtTheTopIsHandledAtOnce) {
    const std::string bytes = sample_text(gsize(4) << 20);
    const std::string file = path("typing.txt");
    write_file(file, bytes);
    ASSERT_TRUE(start_open(file));
    queue(typed("ab"));
    ASSERT_TRUE(run_until([&] { return text().rfind("ab", 0) == 0; }));
    EXPECT_TRUE(document_loading()) << "typed only once the whole text was in";
    ASSERT_TRUE(finish_load());
    EXPECT_TRUE(text() == "ab" + bytes);
}

// Files whose size the system does not know (0) or tells wrongly (a page) are read to their
// end.
TEST_F(FirstScreenTest, ProcFilesOpenWithTheirText) {
    ASSERT_TRUE(open_document("/proc/self/status"));
    EXPECT_EQ(text().rfind("Name:", 0), 0u) << text();
    const char *sys = "/sys/devices/system/cpu/online";
    gchar *contents = nullptr;
    if (!g_file_get_contents(sys, &contents, nullptr, nullptr))
        return; // no such file in this system
    GCharPtr online(contents);
    struct stat st = {};
    ASSERT_EQ(stat(sys, &st), 0);
    ASSERT_NE(gsize(st.st_size), strlen(online.get())) << "told rightly: nothing to test";
    ASSERT_TRUE(open_document(sys));
    EXPECT_EQ(text(), online.get());
}

TEST(FirstScreenBytes, ThePieceEndsAtALineOrACharacter) {
    const gsize limit = gsize(64) << 10, line = gsize(16) << 10;
    struct Case {
        const char *what;
        std::string text;
        gsize want;
    } cases[] = {
        {"a short text whole", "one\ntwo\n", 8},
        {"after the last line break in reach",
         std::string(limit - 10, 'a') + "\n" + std::string(limit, 'b'), limit - 9},
        {"one long line: at a character's start",
         std::string(line - 1, 'a') + "\xc3\xa9" + std::string(limit, 'b'), line - 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(file_first_screen_bytes(c.text), c.want) << c.what;
}

} // namespace
