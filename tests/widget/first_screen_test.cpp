// SPDX-License-Identifier: GPL-2.0-or-later
// Large files go into the buffer in two steps, their first screen drawn first: the document
// they leave, and the input that comes meanwhile, are those of a load in one piece.
#include "app/commands.h"
#include "base/gptr.h"
#include "file/file.h"
#include "support/editor_fixture.h"
#include "support/files.h"

#include <functional>
#include <gdk/gdkkeysyms.h>
#include <string>
#include <unistd.h>

namespace {

class FirstScreenTest : public EditorTest {
  protected:
    std::string path(const std::string &name) { return temp_dir() + "/" + name; }
    void prefetch_at_start(const std::string &file) {
        DocumentInfoPtr fi(document_info_new());
        fi->path.assign(file.c_str());
        file_prefetch(fi.get());
    }
};

// Lines of changing length, some with characters beyond ASCII that Latin-1 holds, exactly
// size bytes of UTF-8 with LF line breaks.
std::string sample_text(gsize size) {
    std::string text;
    text.reserve(size + 100);
    for (int n = 0; text.size() < size; n++)
        text += "line " + std::to_string(n) + (n % 3 ? " café " : " ") +
                std::string(gsize(n % 70), 'x') + "\n";
    text.resize(size);
    // The cut may leave half a character.
    while (!g_utf8_validate(text.data(), gssize(text.size()), nullptr))
        text.back() = 'y';
    return text;
}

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

void cb_changed_once(GtkTextBuffer *buffer, std::function<void()> *change) {
    g_signal_handlers_disconnect_by_func(buffer, gpointer(cb_changed_once), change);
    (*change)();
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
        g_signal_connect(buffer(), "changed", G_CALLBACK(cb_changed_once), &c.change);
        ASSERT_TRUE(open_document(file));
        EXPECT_TRUE(text() == c.want) << "the buffer holds " << text().size() << " bytes";
        EXPECT_EQ(cursor_offset(), 0);
        EXPECT_FALSE(gtk_text_buffer_get_modified(buffer()));
        EXPECT_FALSE(item_sensitive("/Edit/Undo"));
        set_text("");
    }
}

// Keys that come while the rest of the text goes in are typed after it, in the order they
// came, where the cursor is then: at the start.
TEST_F(FirstScreenTest, KeysDuringTheLoadArriveAfterIt) {
    const std::string text = sample_text(FILE_FIRST_SCREEN_FROM + 1000);
    const std::string file = path("keys.txt");
    write_file(file, text);
    for (guint keyval : {GDK_x, GDK_y, GDK_z})
        queue_key(keyval);
    ASSERT_TRUE(open_document(file));
    EXPECT_TRUE(this->text() == text) << "a key was handled before the text was in";
    flush();
    EXPECT_TRUE(this->text() == "xyz" + text);
    EXPECT_EQ(cursor_offset(), 3);
    EXPECT_EQ(title(), "*keys.txt");
    on_edit_undo();
    EXPECT_TRUE(this->text() == text);
    EXPECT_FALSE(gtk_text_buffer_get_modified(buffer()));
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
