// SPDX-License-Identifier: GPL-2.0-or-later
// Reading documents into the main view and writing them back: character sets, line endings,
// the errors and warnings shown over the window, and saves that fail part-way.
#include "app/commands.h"
#include "app/window.h"
#include "base/gptr.h"
#include "file/disk_state.h"
#include "file/file.h"
#include "file/lineend.h"
#include "file/save.h"
#include "support/chooser_env.h"
#include "support/dialog_script.h"
#include "support/edit_helpers.h"
#include "support/editor_fixture.h"
#include "support/file_size_limit.h"
#include "support/files.h"
#include "support/fs_user.h"
#include "support/whole_encode.h"

#include <csignal>
#include <fcntl.h>
#include <gdk/gdkkeysyms.h>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

using DocPtr = DocumentInfoPtr;

DocPtr doc_for(const std::string &path, const char *charset = nullptr, gint forced = 0) {
    DocPtr fi(document_info_new());
    fi->path = g_strdup(path.c_str());
    fi->charset = g_strdup(charset);
    fi->forced = forced;
    return fi;
}

std::string in_set(const std::string &utf8, const char *set) {
    gsize len = 0;
    GCharPtr bytes(g_convert(utf8.c_str(), -1, set, "UTF-8", nullptr, &len, nullptr));
    EXPECT_TRUE(bytes) << set;
    return bytes ? std::string(bytes.get(), len) : "";
}

std::string with_endings(std::string text, char code) {
    std::string out;
    for (char c : text) {
        if (c == '\n' && code == LINEEND_CR)
            out += '\r';
        else if (c == '\n' && code == LINEEND_CR_LF)
            out += "\r\n";
        else
            out += c;
    }
    return out;
}

// A relative path of about len bytes, in components of a length the system accepts.
std::string long_path(size_t len) {
    std::string p;
    while (p.size() < len)
        p += std::string(200, 'd') + "/";
    return p + "doc.txt";
}

void write_bytes(const std::string &path, const std::string &bytes) {
    ASSERT_TRUE(g_file_set_contents(path.c_str(), bytes.data(), gssize(bytes.size()), nullptr));
}

class FileIoTest : public EditorTest {
  protected:
    std::string path(const std::string &name) { return temp_dir() + "/" + name; }
    void mark_modified() { gtk_text_buffer_set_modified(buffer(), TRUE); }
};

// Each set is read without loss and written back byte for byte, in every line-ending style.
TEST_F(FileIoTest, RoundTripInEverySetAndLineEnding) {
    struct Case {
        const char *set;
        const char *text;
    } cases[] = {
        {"KOI8-R", "Съешь же ещё\nэтих мягких булок\n"},
        {"KOI8-U", "Чуєш їх, доцю\nга? ґольфів\n"},
        {"CP1251", "Широкая электрификация\nюжных губерний\n"},
        {"ISO-8859-5", "Жълтата дюля\nбеше щастлива\n"},
        {"EUC-JP", "日本語の文章\nを書いています。\n"},
        {"SHIFT_JIS", "日本語の文章\nを書いています。\n"},
        {"ISO-2022-JP", "日本語の文章\nを書いています。\n"},
        {"GB2312", "我们今天\n去公园散步\n"},
        {"GB18030", "我们今天\n去公园 😀\n"},
        {"BIG5", "這是一個\n簡單的句子\n"},
        {"EUC-KR", "한국어 문장을\n쓰고 있습니다\n"},
        {"CP949", "똠방각하는\n한국어입니다\n"},
        {"ISO-8859-1", "Größere Äpfel\nschmecken süß\n"},
        {"ISO-8859-15", "Le cœur\ncoûte 5 €\n"},
        {"CP1252", "« Déjà vu »\n— dit-elle…\n"},
        {"ISO-8859-2", "Zażółć gęślą\njaźń\n"},
        {"CP1250", "Pchnąć w tę\nłódź jeża\n"},
        {"ISO-8859-7", "Ξεσκεπάζω την\nψυχοφθόρα\n"},
        {"UTF-8", "plain and ünïcödé\nlines\n"},
    };
    for (const Case &c : cases) {
        for (char code : {LINEEND_LF, LINEEND_CR, LINEEND_CR_LF}) {
            SCOPED_TRACE(std::string(c.set) + " line ending " + std::to_string(code));
            std::string p = path("round.txt");
            std::string bytes = with_endings(in_set(c.text, c.set), code);
            write_bytes(p, bytes);
            DocPtr fi = doc_for(p, c.set, 1);
            ASSERT_EQ(open_into(fi.get()), 0);
            EXPECT_EQ(text(), c.text);
            EXPECT_EQ(fi->lineend, code);
            EXPECT_STREQ(fi->charset, c.set);
            EXPECT_EQ(fi->forced, 1);
            EXPECT_EQ(cursor_offset(), 0);
            EXPECT_FALSE(gtk_text_buffer_get_modified(buffer()));
            EXPECT_FALSE(item_sensitive("/File/Save"));

            write_bytes(p, "");
            mark_modified();
            ASSERT_EQ(file_save_real(view(), fi.get()), 0);
            EXPECT_EQ(file_bytes(p), bytes);
            EXPECT_FALSE(gtk_text_buffer_get_modified(buffer()));
        }
    }
}

TEST_F(FileIoTest, DetectsTheSetWhenNoneIsChosen) {
    write_bytes(path("latin.txt"), "caf\xE9\r\n");
    DocPtr fi = doc_for(path("latin.txt"));
    ASSERT_EQ(open_into(fi.get()), 0);
    EXPECT_EQ(text(), "café\n");
    EXPECT_STREQ(fi->charset, "ISO-8859-15");
    EXPECT_EQ(fi->lineend, LINEEND_CR_LF);
}

// A later CR after a first LF stays in the text as it was read.
TEST_F(FileIoTest, FirstLfKeepsLaterCarriageReturns) {
    write_bytes(path("mixed.txt"), "a\nb\r\nc");
    DocPtr fi = doc_for(path("mixed.txt"));
    ASSERT_EQ(open_into(fi.get()), 0);
    EXPECT_EQ(text(), "a\nb\r\nc");
    EXPECT_EQ(fi->lineend, LINEEND_LF);
    EXPECT_EQ(fi->lineend_kept, 1);
}

// Opened and saved without an edit, a file gets its own bytes back.
TEST_F(FileIoTest, UntouchedBytesComeBack) {
    struct Case {
        const char *name;
        std::string bytes;
        gint kept;
        const char *charset;
    } cases[] = {
        {"CR LF rows with LF in cells", "id,note\r\n1,\"two\nlines\"\r\n", 1, "UTF-8"},
        {"CR CR LF", "a\r\r\nb\r\r\n", 1, "UTF-8"},
        {"CR only", "one\rtwo\r", 0, "UTF-8"},
        {"UTF-16LE with its mark", std::string("\xFF\xFEz\0\xFC\0\r\0\n\0", 10), 0, "UTF-16LE"},
        {"UTF-16BE with its mark", std::string("\xFE\xFF\0a\0\r\0b\0\n", 10), 1, "UTF-16BE"},
        {"UTF-32BE with its mark", std::string("\0\0\xFE\xFF\0\0\0\xE9\0\0\0\n", 12), 0,
         "UTF-32BE"},
        {"Latin-1",
         "Gr\xF6\xDF"
         "e\r\n",
         0, "ISO-8859-15"},
        {"CP1251", "\xcf\xf0\xe8\xe2\xe5\xf2\n", 0, "ISO-8859-15"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(path("same.txt"), c.bytes);
        DocPtr fi = doc_for(path("same.txt"));
        ASSERT_EQ(open_into(fi.get()), 0);
        EXPECT_EQ(fi->lineend_kept, c.kept);
        EXPECT_STREQ(fi->charset, c.charset);
        write_bytes(path("same.txt"), "");
        ASSERT_EQ(file_save_real(view(), fi.get()), 0);
        EXPECT_EQ(file_bytes(path("same.txt")), c.bytes);
    }
}

// A set given by hand whose text holds zero bytes is read whole.
TEST_F(FileIoTest, ChosenUtf16IsReadWhole) {
    write_bytes(path("wide.txt"), std::string("\xFF\xFEo\0n\0\n\0t\0w\0o\0", 14));
    DocPtr fi = doc_for(path("wide.txt"), "UTF-16", 1);
    int unexpected = 0;
    run_dialog_script({refuse_any_dialog(&unexpected)});
    ASSERT_EQ(open_into(fi.get()), 0);
    stop_dialog_script();
    EXPECT_EQ(unexpected, 0); // no word of a zero byte
    EXPECT_EQ(text(), "on\ntwo");
    EXPECT_STREQ(fi->charset, "UTF-16");
    EXPECT_EQ(fi->forced, 1);
}

// Return, also with Auto Indent and on the keypad, inserts the line break the document keeps;
// a document of one style, and one closed with Ctrl+W, gets LF in the buffer.
TEST_F(FileIoTest, ReturnInsertsTheKeptLineBreak) {
    write_bytes(path("mixed.txt"), "  a\r\nb\nc");
    DocPtr fi = doc_for(path("mixed.txt"));
    ASSERT_EQ(open_into(fi.get()), 0);
    ASSERT_EQ(fi->lineend_kept, 1);
    document_info_make_current(std::move(fi));
    place_cursor(3);
    type_text("\n");
    EXPECT_EQ(text(), "  a\r\n\r\nb\nc");
    set_auto_indent(true);
    place_cursor(3);
    type_text("\n");
    send_key(GDK_KP_Enter);
    set_auto_indent(false);
    EXPECT_EQ(text(), "  a\r\n  \r\n  \r\n\r\nb\nc");
    ASSERT_EQ(file_save_real(view(), pub->fi), 0);
    EXPECT_EQ(file_bytes(path("mixed.txt")), text());

    write_bytes(path("one.txt"), "a\r\nb");
    fi = doc_for(path("one.txt"));
    ASSERT_EQ(open_into(fi.get()), 0);
    document_info_make_current(std::move(fi));
    place_cursor(1);
    type_text("\n");
    EXPECT_EQ(text(), "a\n\nb");
    ASSERT_EQ(file_save_real(view(), pub->fi), 0);
    EXPECT_EQ(file_bytes(path("one.txt")), "a\r\n\r\nb");

    write_bytes(path("mixed.txt"), "a\rb\n");
    fi = doc_for(path("mixed.txt"));
    ASSERT_EQ(open_into(fi.get()), 0);
    document_info_make_current(std::move(fi));
    on_file_close();
    EXPECT_EQ(pub->fi->lineend_kept, 0);
    type_text("\n");
    EXPECT_EQ(text(), "\n");
}

// Bytes the chosen set cannot read are read as ISO-8859-1, silently, and no longer forced.
TEST_F(FileIoTest, UnreadableInChosenSetFallsBackToLatin1) {
    write_bytes(path("latin1.txt"), "caf\xE9");
    for (const char *chosen : {"UTF-8", "NO-SUCH-SET"}) {
        DocPtr fi = doc_for(path("latin1.txt"), chosen, 1);
        ASSERT_EQ(open_into(fi.get()), 0);
        EXPECT_EQ(text(), "café");
        EXPECT_STREQ(fi->charset, "ISO-8859-1");
        EXPECT_EQ(fi->forced, 0);
    }
}

// The converter lets obsolete five-byte forms through from UTF-8; the buffer would refuse
// them and show an empty document that a save would then write over the file.
TEST_F(FileIoTest, ObsoleteUtf8FormsAreReadAsLatin1) {
    write_bytes(path("old.txt"), "a\xFA\x90\x80\x90\x90"
                                 "b");
    DocPtr fi = doc_for(path("old.txt"), "UTF-8", 1);
    ASSERT_EQ(open_into(fi.get()), 0);
    EXPECT_EQ(text(), "aú\u0090\u0080\u0090\u0090b");
    EXPECT_STREQ(fi->charset, "ISO-8859-1");
    EXPECT_EQ(fi->forced, 0);
}

TEST_F(FileIoTest, MissingFileStartsEmptyDocument) {
    set_text("old text");
    DocPtr fi = doc_for(path("new-name.txt"));
    ASSERT_EQ(open_into(fi.get()), 0);
    EXPECT_EQ(text(), "");
    EXPECT_EQ(fi->lineend, LINEEND_LF);
    EXPECT_STREQ(fi->charset, "UTF-8");
    document_info_make_current(std::move(fi));
    set_main_window_title();
    EXPECT_EQ(title(), "(new-name.txt)");
    EXPECT_FALSE(g_file_test(path("new-name.txt").c_str(), G_FILE_TEST_EXISTS));
}

// Files opened and saved go to the desktop's list of recent files once shown; a name not yet
// written does not, nor a file given up before it was shown.
TEST_F(FileIoTest, OpenedAndSavedFilesAreRecent) {
    write_bytes(path("opened.txt"), "text\n");
    write_bytes(path("given-up.txt"), "text\n");
    ASSERT_EQ(open_into(doc_for(path("given-up.txt")).get()), 0);
    ASSERT_EQ(open_into(doc_for(path("opened.txt")).get()), 0);
    ASSERT_TRUE(run_until([&] { return recent_list_has(path("opened.txt")); }));
    ASSERT_EQ(open_into(doc_for(path("not-yet.txt")).get()), 0);
    EXPECT_FALSE(recent_list_has(path("not-yet.txt")));
    ASSERT_EQ(file_save_real(view(), doc_for(path("saved.txt")).get()), 0);
    EXPECT_TRUE(run_until(
        [&] { return recent_list_has(path("opened.txt")) && recent_list_has(path("saved.txt")); }));
    EXPECT_FALSE(recent_list_has(path("not-yet.txt")));
    EXPECT_FALSE(recent_list_has(path("given-up.txt")));
}

TEST_F(FileIoTest, EmptyFileKeepsChosenSet) {
    write_bytes(path("empty.txt"), "");
    DocPtr fi = doc_for(path("empty.txt"), "KOI8-R", 1);
    ASSERT_EQ(open_into(fi.get()), 0);
    EXPECT_STREQ(fi->charset, "KOI8-R");
    EXPECT_EQ(fi->forced, 1);
}

// Saving would silently drop what follows a zero byte, so the user is told on opening.
TEST_F(FileIoTest, ZeroByteCutsTextWithWarning) {
    write_bytes(path("zero.bin"), std::string("abc\0def", 7));
    auto seen = answer_next_dialog(GTK_RESPONSE_CANCEL);
    DocPtr fi = doc_for(path("zero.bin"));
    ASSERT_EQ(open_into(fi.get()), 0);
    EXPECT_EQ(text(), "abc");
    ASSERT_TRUE(seen->seen);
    EXPECT_NE(seen->text.find("zero byte"), std::string::npos) << seen->text;
    EXPECT_NE(seen->text.find("zero.bin"), std::string::npos) << seen->text;
}

// Paths that cannot be read leave the document as it was, with the reason shown.
TEST_F(FileIoTest, UnreadablePathsFailWithMessage) {
    const NonDocuments made = make_non_documents(temp_dir(), "read-");
    ASSERT_FALSE(HasFailure());
    struct Case {
        std::string path;
        const char *message_part;
    } cases[] = {
        {made.folder, "folder"},
        {made.fifo, "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {made.huge, "too large"},
        {path(std::string(300, 'n')), "too long"},
        {path(long_path(5000)), "too long"},
        {path("plain.txt/doc.txt"), "Not a directory"},
    };
    write_bytes(path("plain.txt"), "text");
    for (const Case &c : cases) {
        set_text("kept");
        DocPtr fi = doc_for(c.path, "KOI8-R", 1);
        fi->lineend = LINEEND_CR;
        auto seen = answer_next_dialog(GTK_RESPONSE_CANCEL);
        EXPECT_EQ(open_into(fi.get()), -1) << c.path;
        ASSERT_TRUE(seen->seen) << c.path;
        EXPECT_NE(seen->text.find(c.message_part), std::string::npos) << seen->text;
        EXPECT_EQ(text(), "kept");
        EXPECT_STREQ(fi->charset, "KOI8-R");
        EXPECT_EQ(fi->lineend, LINEEND_CR);
    }
    unlink(made.huge.c_str());
}

// A file behind a folder the user may not search is reported, not opened as a new one.
TEST_F(FileIoTest, FileInAFolderWithoutSearchPermissionIsReported) {
    ASSERT_EQ(chmod(temp_dir().c_str(), 0755), 0);
    ASSERT_EQ(mkdir(path("locked").c_str(), 0755), 0);
    write_bytes(path("locked/doc.txt"), "text");
    ASSERT_EQ(chmod(path("locked").c_str(), 0600), 0);
    set_text("kept");
    DocPtr fi = doc_for(path("locked/doc.txt"));
    auto seen = answer_next_dialog(GTK_RESPONSE_CANCEL);
    gint result;
    {
        FilePermissionsAsUser user;
        user.begin();
        result = open_into(fi.get());
    }
    chmod(path("locked").c_str(), 0755);
    EXPECT_EQ(result, -1);
    ASSERT_TRUE(seen->seen);
    EXPECT_NE(seen->text.find("Permission denied"), std::string::npos) << seen->text;
    EXPECT_EQ(text(), "kept");
}

TEST_F(FileIoTest, SaveWithoutSetTakesLocaleSet) {
    set_text("text\n");
    DocPtr fi = doc_for(path("saved.txt"));
    ASSERT_EQ(file_save_real(view(), fi.get()), 0);
    EXPECT_STREQ(fi->charset, "UTF-8");
    EXPECT_EQ(file_bytes(path("saved.txt")), "text\n");
}

// Every failed save shows its message, with the file and the reason beneath; returns -1,
// keeps the buffer modified and the file, and leaves no file that was not there.
TEST_F(FileIoTest, SaveFailures) {
    write_bytes(path("kept.txt"), "old bytes");
    mkdir(path("read-only").c_str(), 0555);
    ASSERT_EQ(chmod(path("read-only").c_str(), 0555), 0);
    unlink(path("fifo").c_str());
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0666), 0);
    struct Case {
        std::string path;
        const char *charset;
        std::string message; // the whole message, or a part of the library's own
        std::string reason;  // after the file's name; empty when the message says it
        bool as_user = false;
    } cases[] = {
        {path("kept.txt"), "ISO-8859-1", "Can't convert codeset to 'ISO-8859-1'",
         "The text holds characters that this character coding cannot represent."},
        {path("kept.txt"), "NO-SUCH-SET", "NO-SUCH-SET", ""},
        {path("new.txt"), "ISO-8859-1", "Can't convert codeset to 'ISO-8859-1'",
         "The text holds characters that this character coding cannot represent."},
        {path("no/such/folder.txt"), "UTF-8", "Can't open file to write",
         "No such file or directory"},
        {path("read-only/new.txt"), "UTF-8", "Can't open file to write", "Permission denied", true},
        {path("fifo"), "UTF-8", "Can't open file to write", "It is not a regular file."},
    };
    for (const Case &c : cases) {
        set_text("price: 5 €\n");
        mark_modified();
        DocPtr fi = doc_for(c.path, c.charset);
        auto seen = answer_next_dialog(GTK_RESPONSE_CANCEL);
        FilePermissionsAsUser user;
        if (c.as_user)
            user.begin();
        EXPECT_EQ(file_save_real(view(), fi.get()), -1) << c.path;
        user.end();
        ASSERT_TRUE(seen->seen) << c.message;
        if (c.message.rfind("Can't", 0) == 0) {
            EXPECT_EQ(seen->text, c.message);
        } else {
            EXPECT_NE(seen->text.find(c.message), std::string::npos) << seen->text;
        }
        EXPECT_EQ(seen->detail, c.reason.empty() ? c.path : c.path + ": " + c.reason);
        EXPECT_TRUE(gtk_text_buffer_get_modified(buffer()));
        EXPECT_EQ(file_bytes(path("kept.txt")), "old bytes");
        for (const char *name : {"new.txt", "read-only/new.txt"})
            EXPECT_FALSE(g_file_test(path(name).c_str(), G_FILE_TEST_EXISTS)) << c.path;
    }
}

TEST_F(FileIoTest, SaveThatStopsPartWayKeepsOldFile) {
    write_bytes(path("big.txt"), "old bytes");
    chmod(path("big.txt").c_str(), 0600);
    set_text(std::string(50000, 'x'));
    mark_modified();
    DocPtr fi = doc_for(path("big.txt"), "UTF-8");
    auto seen = answer_next_dialog(GTK_RESPONSE_CANCEL);
    gint result;
    {
        FileSizeLimit limit(4096);
        result = file_save_real(view(), fi.get());
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(seen->text, "Can't write file");
    EXPECT_EQ(seen->detail, path("big.txt") + ": File too large");
    EXPECT_TRUE(gtk_text_buffer_get_modified(buffer()));
    EXPECT_EQ(file_bytes(path("big.txt")), "old bytes");
    struct stat st;
    ASSERT_EQ(stat(path("big.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// The buffer's text goes to the writer in slices of a million characters: a line break cut
// between two slices stays one, and a character the set cannot hold in the last slice leaves
// the old file whole.
TEST_F(FileIoTest, SavesAcrossTheSlicesOfTheBuffer) {
    constexpr size_t SLICE = 1 << 20;
    const std::string head = std::string(SLICE - 2, 'x') + "ё";
    struct Case {
        const char *name;
        std::string text;
        const char *charset;
        char lineend;
        bool kept;
        bool saved;
    } cases[] = {
        {"kept CR LF across the edge", head + "\r\nnext\nmixed\r", "UTF-8", LINEEND_CR_LF, true,
         true},
        {"CR LF across the edge, made CR", head + "\r\nnext\n", "KOI8-R", LINEEND_CR, false, true},
        {"unconvertible in the last slice", head + "\nprice: 5 €\n", "KOI8-R", LINEEND_LF, false,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(path("sliced.txt"), "old bytes");
        set_text(c.text);
        mark_modified();
        DocPtr fi = doc_for(path("sliced.txt"), c.charset);
        fi->lineend = c.lineend;
        fi->lineend_kept = c.kept;
        std::shared_ptr<SeenDialog> seen;
        if (!c.saved)
            seen = answer_next_dialog(GTK_RESPONSE_CLOSE);
        ASSERT_EQ(file_save_real(view(), fi.get()), c.saved ? 0 : -1);
        std::string expected = "old bytes";
        DocioFormat format = file_format_of(fi.get());
        if (c.saved)
            ASSERT_TRUE(whole_encode(c.text, format, expected));
        else
            EXPECT_EQ(seen->text, "Can't convert codeset to 'KOI8-R'");
        EXPECT_TRUE(file_bytes(path("sliced.txt")) == expected);
        EXPECT_EQ(gtk_text_buffer_get_modified(buffer()), !c.saved);
    }
}

// After a save, the check against the disk knows the bytes written: the same bytes with new
// times are no change, one byte changed with the old times put back is one.
TEST_F(FileIoTest, SavedBytesAreKnownToTheCheckOfTheDisk) {
    for (bool bytes_changed : {false, true}) {
        SCOPED_TRACE(bytes_changed ? "a byte changed" : "touched");
        set_text("saved text\n");
        mark_modified();
        DocPtr fi = doc_for(path("checked.txt"), "UTF-8");
        ASSERT_EQ(file_save_real(view(), fi.get()), 0);
        disk_state_settle(&fi->disk);
        const std::string file = path("checked.txt");
        struct stat st;
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        if (bytes_changed) {
            const int fd = open(file.c_str(), O_WRONLY);
            ASSERT_EQ(pwrite(fd, "S", 1, 0), 1);
            close(fd);
        }
        struct timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + 5, 0}};
        if (bytes_changed)
            times[1] = st.st_mtim;
        ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        EXPECT_EQ(disk_state_check(&fi->disk, file.c_str(), DISK_SINCE_LOADED),
                  bytes_changed ? DISK_CHANGED : DISK_SAME);
    }
}

} // namespace
