// SPDX-License-Identifier: GPL-2.0-or-later
// A document with a line too wide for the X server is shown wrapped, the user is told once,
// and the Word Wrap choice in the menu and the settings file stays the user's.
#include "app/config.h"
#include "base/gptr.h"
#include "base/menu_items.h"
#include "base/notice.h"
#include "base/state.h"
#include "file/file.h"
#include "support/edit_helpers.h"
#include "support/editor_fixture.h"
#include "support/files.h"
#include "view/font.h"
#include "view/longline.h"

#include <gdk/gdkkeysyms.h>
#include <string>

namespace {

const char NOTICE[] = "This document has a line too long to be shown unwrapped, so it is wrapped "
                      "while it is open. Your Word Wrap setting stays as it is for other "
                      "documents.";

class LonglineTest : public EditorTest {
  protected:
    void TearDown() override {
        set_user_wrap(false);
        set_text("");
        EditorTest::TearDown();
    }

    static void set_user_wrap(bool on) {
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(menu_get_item("/Options/Word Wrap")),
                                       on);
    }
    static bool user_wrap() {
        return gtk_check_menu_item_get_active(
            GTK_CHECK_MENU_ITEM(menu_get_item("/Options/Word Wrap")));
    }
    GtkWrapMode wrap_mode() const { return gtk_text_view_get_wrap_mode(GTK_TEXT_VIEW(view())); }
    gboolean cursor_blinks() const {
        gboolean blink = FALSE;
        g_object_get(gtk_widget_get_settings(view()), "gtk-cursor-blink", &blink, nullptr);
        return blink;
    }
    std::string notice() const {
        const gchar *text = notice_text(view(), "long-line");
        return text ? text : "";
    }

    // Opens the file as Open does; false when the open failed.
    bool open_file(const std::string &name, const std::string &bytes) {
        const std::string path = temp_dir() + "/" + name;
        g_file_set_contents(path.c_str(), bytes.data(), gssize(bytes.size()), nullptr);
        DocumentInfoPtr fi(document_info_new());
        fi->path = g_strdup(path.c_str());
        if (open_into(fi.get()) != 0)
            return false;
        document_info_make_current(std::move(fi));
        return true;
    }

    // Display rows of the first line, once the view has laid it out.
    gint first_line_rows() {
        flush();
        GtkTextIter start;
        gtk_text_buffer_get_start_iter(buffer(), &start);
        GdkRectangle row;
        gtk_text_view_get_iter_location(GTK_TEXT_VIEW(view()), &start, &row);
        gint y = 0, height = 0;
        gtk_text_view_get_line_yrange(GTK_TEXT_VIEW(view()), &start, &y, &height);
        return row.height > 0 ? height / row.height : 0;
    }

    // Display rows of the first line, counted as the view moves through them.
    gint first_line_display_rows() {
        flush();
        GtkTextIter at;
        gtk_text_buffer_get_start_iter(buffer(), &at);
        gint rows = 1;
        while (gtk_text_view_forward_display_line(GTK_TEXT_VIEW(view()), &at) &&
               gtk_text_iter_get_line(&at) == 0)
            rows++;
        return rows;
    }

    // The Word Wrap line of the settings file written now.
    static std::string saved_wrap_line() {
        save_config_file();
        GCharPtr path(config_file_path());
        const std::string bytes = file_bytes(path.get());
        gchar **lines = g_strsplit(bytes.c_str(), "\n", -1);
        std::string wrap = g_strv_length(lines) > 4 ? lines[4] : "<missing>";
        g_strfreev(lines);
        return wrap;
    }
};

TEST_F(LonglineTest, FileWithOneHugeLineOpensWrappedAndTheChoiceIsKept) {
    ASSERT_TRUE(open_file("huge.txt", std::string(100000, 'x') + "\n"));
    EXPECT_EQ(wrap_mode(), GTK_WRAP_CHAR);
    // One word as wide as the whole line: broken into rows all the same.
    EXPECT_GT(first_line_rows(), 100);
    EXPECT_EQ(notice(), NOTICE);
    EXPECT_FALSE(user_wrap());
    EXPECT_EQ(saved_wrap_line(), "0");

    // Toggling Word Wrap while it is shown records the choice and keeps wrapping, unannounced.
    set_user_wrap(true);
    set_user_wrap(false);
    flush();
    EXPECT_EQ(wrap_mode(), GTK_WRAP_CHAR);
    EXPECT_EQ(saved_wrap_line(), "0");

    // The next document is shown as the user chose.
    ASSERT_TRUE(open_file("short.txt", "short\n"));
    EXPECT_EQ(wrap_mode(), GTK_WRAP_NONE);
    EXPECT_FALSE(longline_forced());
    EXPECT_EQ(notice(), "");
}

// Base64 without line breaks: no space to break at, and wider than the toolkit can measure in
// one piece. Wrapped, each row holds what fits the window: some 80 characters, not 300,000.
TEST_F(LonglineTest, ALineWithoutSpacesIsDrawnWrapped) {
    std::string line;
    for (guint32 x = 1; line.size() < 300000; x = x * 1103515245 + 12345)
        line += "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[(x >> 16) % 64];
    const gboolean blinks = cursor_blinks();
    ASSERT_TRUE(open_file("base64.txt", line + "\n"));
    EXPECT_EQ(wrap_mode(), GTK_WRAP_CHAR);
    EXPECT_GT(first_line_display_rows(), 1000);
    // Each blink would lay the whole line out again.
    EXPECT_FALSE(cursor_blinks());

    // Pasted over itself, and brought back by Undo: drawn wrapped all the same.
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer(), &start, &end);
    gtk_text_buffer_select_range(buffer(), &start, &end);
    ASSERT_TRUE(paste_with_keys(line));
    EXPECT_EQ(text(), line);
    EXPECT_GT(first_line_display_rows(), 1000);
    send_key(GDK_z, GDK_CONTROL_MASK);
    EXPECT_EQ(text(), line + "\n");
    EXPECT_GT(first_line_display_rows(), 1000);
    EXPECT_EQ(notice(), NOTICE);

    ASSERT_TRUE(open_file("short.txt", "short\n"));
    EXPECT_EQ(cursor_blinks(), blinks);
}

TEST_F(LonglineTest, WithWordWrapOnNothingIsSaid) {
    set_user_wrap(true);
    ASSERT_TRUE(open_file("huge.txt", std::string(100000, 'x')));
    flush();
    EXPECT_EQ(wrap_mode(), GTK_WRAP_CHAR);
    EXPECT_EQ(saved_wrap_line(), "1");
    ASSERT_TRUE(open_file("short.txt", "short\n"));
    EXPECT_EQ(wrap_mode(), GTK_WRAP_WORD);
}

TEST_F(LonglineTest, PastingAHugeLineWrapsOnceAndTellsOnce) {
    load_document("one\ntwo\n");
    ASSERT_TRUE(paste_with_keys("a short paste"));
    flush();
    EXPECT_EQ(wrap_mode(), GTK_WRAP_NONE);
    ASSERT_TRUE(paste_with_keys(std::string(50000, 'y')));
    EXPECT_EQ(wrap_mode(), GTK_WRAP_CHAR);
    EXPECT_EQ(notice(), NOTICE);
    // Typing goes on into the text.
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(window())), view());
    type_text("!");
    EXPECT_NE(text().find("y!"), std::string::npos) << "typed after the paste";
    // A second one in the same document says nothing more: closed, it stays closed.
    notice_hide(view(), "long-line");
    ASSERT_TRUE(paste_with_keys(std::string(50000, 'z')));
    flush();
    EXPECT_EQ(notice(), "");
    EXPECT_FALSE(user_wrap());

    // A paste that makes an existing line too wide counts too.
    load_document(std::string(3000, 'a'));
    EXPECT_EQ(wrap_mode(), GTK_WRAP_NONE);
    place_cursor(3000);
    ASSERT_TRUE(paste_with_keys(std::string(3000, 'b')));
    EXPECT_EQ(wrap_mode(), GTK_WRAP_CHAR);
    EXPECT_EQ(notice(), NOTICE);
}

TEST_F(LonglineTest, ALargerFontCanMakeALineTooWide) {
    load_document(std::string(2000, 'm'));
    EXPECT_EQ(wrap_mode(), GTK_WRAP_NONE);
    auto seen = answer_next_dialog(GTK_RESPONSE_OK, [](GtkDialog *d) {
        gtk_font_selection_dialog_set_font_name(GTK_FONT_SELECTION_DIALOG(d), "Monospace 40");
    });
    change_text_font_by_selector(view());
    EXPECT_EQ(wrap_mode(), GTK_WRAP_CHAR);
    EXPECT_EQ(notice(), NOTICE);
    set_text_font_by_name(view(), "Monospace 12");
}

} // namespace
