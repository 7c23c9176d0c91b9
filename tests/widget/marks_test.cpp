// SPDX-License-Identifier: GPL-2.0-or-later
// A byte order mark belongs to the document, not to its text: written again by a save in its
// set, dropped by one in another. A marked wide file with a bad unit is read in its set, and a
// save over it asks first.
#include "base/gptr.h"
#include "base/notice.h"
#include "file/bom.h"
#include "file/save.h"
#include "support/editor_fixture.h"
#include "support/files.h"

#include <string>

namespace {

std::string in_set(const std::string &utf8, const char *set) {
    gsize len = 0;
    GCharPtr bytes(
        g_convert(utf8.data(), gssize(utf8.size()), set, "UTF-8", nullptr, &len, nullptr));
    EXPECT_TRUE(bytes) << set;
    return bytes ? std::string(bytes.get(), len) : "";
}

class MarksTest : public EditorTest {
  protected:
    std::string path(const std::string &name) { return temp_dir() + "/" + name; }
    // Saves the current document as Save As would, in another set under another name.
    static gint save_as(const std::string &path, const char *charset) {
        DocumentInfoPtr fi(document_info_copy(pub->fi));
        fi->path.assign(path.c_str());
        fi->charset.assign(charset);
        if (file_save_real(pub->mw->view, fi.get()) != 0)
            return -1;
        document_info_make_current(std::move(fi));
        return 0;
    }
};

TEST_F(MarksTest, TheMarkIsWrittenFirstInItsOwnSetOnly) {
    const std::string text = "Zeile \u00fcber\nzwei \U0001F600\n";
    struct Case {
        const char *set;
        char bom;
        const char *other; // the set of the Save As
    } cases[] = {
        {"UTF-8", BOM_UTF8, "UTF-16LE"},       {"UTF-16LE", BOM_UTF16LE, "UTF-8"},
        {"UTF-16BE", BOM_UTF16BE, "UTF-16LE"}, {"UTF-32LE", BOM_UTF32LE, "UTF-8"},
        {"UTF-32BE", BOM_UTF32BE, "UTF-32LE"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.set);
        const std::string mark = bom_bytes(c.bom);
        const std::string p = path("marked.txt");
        write_file(p, mark + in_set(text, c.set));
        ASSERT_TRUE(open_document(p));
        EXPECT_EQ(this->text(), text) << "no U+FEFF in the text";
        EXPECT_STREQ(pub->fi->charset, c.set);
        EXPECT_EQ(pub->fi->bom, c.bom);

        gtk_text_buffer_set_modified(buffer(), TRUE);
        ASSERT_EQ(file_save_real(view(), pub->fi), 0);
        EXPECT_EQ(file_bytes(p), mark + in_set(text, c.set)) << "saved without an edit";

        gtk_widget_grab_focus(view());
        place_cursor(0);
        type_text("X");
        ASSERT_EQ(file_save_real(view(), pub->fi), 0);
        EXPECT_EQ(file_bytes(p), mark + in_set("X" + text, c.set)) << "typed at the start";

        ASSERT_EQ(save_as(path("other.txt"), c.other), 0);
        EXPECT_EQ(file_bytes(path("other.txt")), in_set("X" + text, c.other));
        EXPECT_EQ(pub->fi->bom, BOM_NONE);
        // Dropped for good: saved in its first set again, it has none.
        ASSERT_EQ(save_as(p, c.set), 0);
        EXPECT_EQ(file_bytes(p), in_set("X" + text, c.set));
    }
}

// Each marked file holds one bad unit in some 80 to 170 bytes of text.
TEST_F(MarksTest, OneBadUnitIsShownAndTheSaveAsksFirst) {
    const std::string line = "A line of text that fills a good part of the file.\n";
    struct Case {
        const char *what;
        const char *set;
        char bom;
        std::string bad; // the bad unit, after the line
    } cases[] = {
        {"a byte left over", "UTF-16LE", BOM_UTF16LE, "!"},
        {"a high surrogate alone", "UTF-16BE", BOM_UTF16BE, std::string("\xD8\x3D\0x", 4)},
        {"past U+10FFFF", "UTF-32LE", BOM_UTF32LE, std::string("\0\0\x11\0", 4)},
        {"a surrogate", "UTF-32BE", BOM_UTF32BE, std::string("\0\0\xDC\0", 4)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string p = path("bad unit.txt");
        const std::string bytes = bom_bytes(c.bom) + in_set(line, c.set) + c.bad;
        write_file(p, bytes);
        ASSERT_TRUE(open_document(p));
        const std::string shown = text();
        EXPECT_EQ(shown.substr(0, line.size()), line);
        EXPECT_NE(shown.find("\uFFFD", line.size()), std::string::npos) << shown;
        EXPECT_STREQ(pub->fi->charset, c.set);
        const gchar *notice = notice_text(view(), "lossy-read");
        ASSERT_TRUE(notice);
        EXPECT_NE(std::string(notice).find("bad unit.txt' could not all be read"),
                  std::string::npos)
            << notice;

        // No is the default answer, and leaves the file as it was.
        bool no_is_default = false;
        auto asked = answer_next_dialog(GTK_RESPONSE_NO, [&](GtkDialog *d) {
            no_is_default = gtk_window_get_default_widget(GTK_WINDOW(d)) ==
                            gtk_dialog_get_widget_for_response(d, GTK_RESPONSE_NO);
        });
        gtk_widget_grab_focus(view());
        place_cursor(0);
        type_text("X");
        EXPECT_EQ(file_save_real(view(), pub->fi), -1);
        ASSERT_TRUE(asked->seen);
        EXPECT_TRUE(no_is_default);
        EXPECT_NE(asked->text.find("bad unit.txt"), std::string::npos) << asked->text;
        EXPECT_EQ(file_bytes(p), bytes);

        // Yes writes the whole text, the replacement characters in the bad units' place.
        asked = answer_next_dialog(GTK_RESPONSE_YES);
        ASSERT_EQ(file_save_real(view(), pub->fi), 0);
        EXPECT_TRUE(asked->seen);
        const std::string saved = file_bytes(p);
        EXPECT_EQ(saved, bom_bytes(c.bom) + in_set("X" + shown, c.set));
        EXPECT_GT(saved.size(), bytes.size());
        EXPECT_EQ(notice_text(view(), "lossy-read"), nullptr);
        // The file now holds what is shown: the next save asks nothing.
        type_text("Y");
        ASSERT_EQ(file_save_real(view(), pub->fi), 0);
        EXPECT_EQ(pending_answers(), 0u);
    }
}

// Saved under another name, the file with the bad units stays as it is: nothing to ask.
TEST_F(MarksTest, SavingElsewhereAsksNothing) {
    const std::string bytes = std::string("\xFF\xFE") + in_set("text", "UTF-16LE") + "?";
    write_file(path("bad.txt"), bytes);
    ASSERT_TRUE(open_document(path("bad.txt")));
    ASSERT_EQ(save_as(path("copy.txt"), "UTF-16LE"), 0);
    EXPECT_EQ(file_bytes(path("copy.txt")), "\xFF\xFE" + in_set("text\uFFFD", "UTF-16LE"));
    EXPECT_EQ(file_bytes(path("bad.txt")), bytes);
    EXPECT_EQ(pub->fi->lossy, 0);
}

} // namespace
