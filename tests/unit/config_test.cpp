// SPDX-License-Identifier: GPL-2.0-or-later
// Reading the settings file: the version test, and hand-edited or damaged files.
#include "app/config.h"
#include "base/gptr.h"
#include "base/version.h"
#include "support/temp_folder.h"

#include <functional>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One record for a whole outcome, so that a single EXPECT_EQ covers the six settings. The cases
// fill it by position, so the order of the fields matters.
struct Values {
    gint width, height;
    std::string font;
    gint wordwrap, linenumbers, autoindent;
    bool operator==(const Values &o) const {
        return width == o.width && height == o.height && font == o.font && wordwrap == o.wordwrap &&
               linenumbers == o.linenumbers && autoindent == o.autoindent;
    }
};

// GoogleTest prints a failed comparison through this operator and would otherwise show raw bytes.
// The defaults appear as 600x400 'Monospace 12' 000.
std::ostream &operator<<(std::ostream &os, const Values &v) {
    return os << v.width << "x" << v.height << " '" << v.font << "' " << v.wordwrap << v.linenumbers
              << v.autoindent;
}

// A literal with its NUL bytes.
template <size_t N> std::string bytes(const char (&literal)[N]) {
    // N counts the closing NUL of the literal, hence N - 1: "a\0b" has N = 4 and gives 3 bytes.
    return std::string(literal, N - 1);
}

// The three flags start at 0, so a 0 in a result does not show whether the line was read or left
// alone; a 1 does.
const Values defaults = {600, 400, "Monospace 12", 0, 0, 0};

class ConfigReadTest : public TempFolderTest {
  protected:
    // Just the name is set here. No file exists until a case makes one.
    void SetUp() override {
        TempFolderTest::SetUp();
        path_ = path("vellitrc");
    }

    // Reads bytes as the settings file into a record holding the defaults.
    Values read(const std::string &bytes) {
        // The explicit length lets NUL bytes reach the file, and the call replaces the former
        // contents, so cases do not mix.
        g_file_set_contents(path_.c_str(), bytes.data(), gssize(bytes.size()), nullptr);
        return read_existing();
    }
    Values read_existing() {
        // Each read starts from a fresh record, so a setting the reader leaves alone shows up as
        // its default.
        ConfigValues c = {defaults.width,    defaults.height,      defaults.font,
                          defaults.wordwrap, defaults.linenumbers, defaults.autoindent};
        config_read_file(path_.c_str(), &c);
        Values v = {c.width, c.height, c.fontname, c.wordwrap, c.linenumbers, c.autoindent};
        return v;
    }

    std::string path_;
};

TEST_F(ConfigReadTest, VersionTest) {
    // Every value differs from its default, so a refused version that still let one line through
    // would be seen.
    const std::string rest = "800\n500\nSans 10\n1\n1\n1\n";
    const Values loaded = {800, 500, "Sans 10", 1, 1, 1};
    struct Case {
        const char *version;
        bool accepted;
    } cases[] = {
        {PROGRAM_VERSION, true},
        {"0.8.0", true},
        {"0.9.2", true},
        {"2.10.0", true},
        {"0.7.9", false},
        {"1.0.0", false},
        {"0.8.-1", false},
        // Fewer than three parts, or parts that are no numbers.
        {"0.8", false},
        {"vellit", false},
        {"", false},
        {"0.x.1", false},
    };
    // The version decides over the whole file. A higher first number alone is not enough: 1.0.0 is
    // refused while 2.10.0 is accepted.
    for (const Case &c : cases)
        EXPECT_EQ(read(std::string(c.version) + "\n" + rest), c.accepted ? loaded : defaults)
            << "version line '" << c.version << "'";
}

TEST_F(ConfigReadTest, WrittenFormIsReadBack) {
    // The text is spelled out here, not produced by the writer, so a change of the file's form
    // must be made here too. The parentheses around Values keep the macro from splitting at the
    // commas.
    EXPECT_EQ(
        read(std::string(PROGRAM_VERSION) + "\n1024\n768\nDejaVu Sans Mono Bold 14\n0\n1\n0\n"),
        (Values{1024, 768, "DejaVu Sans Mono Bold 14", 0, 1, 0}));
}

TEST_F(ConfigReadTest, DamagedFilesKeepDefaultsForWhatCannotBeRead) {
    // Lines are judged one by one: "wide" and an empty line keep 600 and 400, yet "Sans 9" after
    // them is taken. Empty bytes stand for a missing file.
    struct Case {
        const char *what;
        std::string bytes;
        Values want;
    } cases[] = {
        {"missing file", "", defaults},
        {"ends after the height",
         std::string(PROGRAM_VERSION) + "\n700\n300",
         {700, 300, "Monospace 12", 0, 0, 0}},
        {"ends inside the options",
         std::string(PROGRAM_VERSION) + "\n700\n300\nSans 9\n1\n",
         {700, 300, "Sans 9", 1, 0, 0}},
        {"sizes not positive",
         std::string(PROGRAM_VERSION) + "\n0\n-5\nSans 9\n0\n0\n1\n",
         {600, 400, "Sans 9", 0, 0, 1}},
        {"values that are no numbers",
         std::string(PROGRAM_VERSION) + "\nwide\n\nSans 9\nyes\n1\n",
         {600, 400, "Sans 9", 0, 1, 0}},
        {"number beyond 32 bits",
         std::string(PROGRAM_VERSION) + "\n99999999999\n300\n\n1\n1\n1\n",
         {600, 300, "Monospace 12", 1, 1, 1}},
        {"CR+LF line ends",
         std::string(PROGRAM_VERSION) + "\r\n640\r\n480\r\nSans 9\r\n1\r\n0\r\n1\r\n",
         {640, 480, "Sans 9", 1, 0, 1}},
        {"font name not UTF-8",
         std::string(PROGRAM_VERSION) + "\n640\n480\nSans\xff\n1\n1\n1\n",
         {640, 480, "Monospace 12", 1, 1, 1}},
        {"garbage", "hello world\nthis is not\na settings file\n", defaults},
        {"binary",
         bytes("\x7f"
               "ELF\x02\x01\x00\x00\n\x00\x00\x01\xff\xfe"),
         defaults},
        {"NUL in the version line", bytes("0.8\0.1\n800\n500\nSans\n1\n1\n1\n"), defaults},
    };
    for (const Case &c : cases) {
        if (c.bytes.empty())
            g_remove(path_.c_str());
        // read() would create an empty file, so the missing one has to go through read_existing().
        EXPECT_EQ(c.bytes.empty() ? read_existing() : read(c.bytes), c.want) << c.what;
    }
}

TEST_F(ConfigReadTest, OverlongLineSpoilsOnlyItsOwnValue) {
    // The flags 1, 0, 1 after the long font name must still land in their own fields, so the rest
    // of that line has to be skipped and not taken for further lines.
    const std::string font(10000, 'x');
    EXPECT_EQ(read(std::string(PROGRAM_VERSION) + "\n700\n300\n" + font + "\n1\n0\n1\n"),
              (Values{700, 300, "Monospace 12", 1, 0, 1}));
    // An overlong version line cannot be accepted, and so costs the whole file.
    EXPECT_EQ(read("0.8." + std::string(9000, '1') + "\n700\n300\nSans\n1\n1\n1\n"), defaults);
}

// Start-up must not wait on a FIFO or read a device without end; a link to a file is read.
TEST_F(ConfigReadTest, OnlyARegularFileIsRead) {
    const std::string written = "0.8.18.1\n640\n480\nSans 9\n1\n1\n1\n";
    const Values loaded = {640, 480, "Sans 9", 1, 1, 1};
    // The link in the table names "real" without a folder, which the system resolves from the
    // link's own folder, so the target has to lie beside path_.
    const std::string target = dir_ + "/real";
    g_file_set_contents(target.c_str(), written.c_str(), -1, nullptr);
    struct Case {
        const char *what;
        std::function<void()> make;
        Values want;
    } cases[] = {
        {"FIFO", [&] { ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0); }, defaults},
        {"link to /dev/zero", [&] { ASSERT_EQ(symlink("/dev/zero", path_.c_str()), 0); }, defaults},
        {"link to /dev/null", [&] { ASSERT_EQ(symlink("/dev/null", path_.c_str()), 0); }, defaults},
        {"folder", [&] { ASSERT_EQ(g_mkdir(path_.c_str(), 0700), 0); }, defaults},
        {"link to a file", [&] { ASSERT_EQ(symlink("real", path_.c_str()), 0); }, loaded},
        {"dangling link", [&] { ASSERT_EQ(symlink("missing", path_.c_str()), 0); }, defaults},
    };
    for (const Case &c : cases) {
        // A failed ASSERT inside make() leaves just that lambda; this wrapper ends the test as
        // well.
        ASSERT_NO_FATAL_FAILURE(c.make());
        EXPECT_EQ(read_existing(), c.want) << c.what;
        // The name must be free again before the next case, as mkfifo, symlink and g_mkdir fail on
        // an existing one. For a link, this removes the link and not its target.
        g_remove(path_.c_str());
    }
    g_remove(target.c_str());
}

TEST_F(ConfigReadTest, BytesInMemoryReadAsTheFile) {
    const std::string written = "0.8.18.1\n640\n480\nSans 9\n1\n0\n1\n";
    // The starting sizes and font match neither the defaults nor the bytes, so the values found
    // must come from the bytes.
    ConfigValues c = {1, 2, "x", 0, 0, 0};
    config_read_bytes(written.data(), written.size(), &c);
    EXPECT_EQ((Values{c.width, c.height, c.fontname, c.wordwrap, c.linenumbers, c.autoindent}),
              (Values{640, 480, "Sans 9", 1, 0, 1}));
    // No bytes at all leave the record as it was, so the width is still 640 from the call before.
    config_read_bytes(nullptr, 0, &c);
    EXPECT_EQ(c.width, 640);
}

} // namespace
