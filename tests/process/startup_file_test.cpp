// SPDX-License-Identifier: GPL-2.0-or-later
// Start-up with a document: piped standard input, a file named on the command line with
// "--jump" and "--codeset" (remembered for the file), and paths that are no documents. The text
// shown is read back through the PRIMARY selection after selecting it with the view's own keys.
#include "base/gptr.h"
#include "support/process.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <map>
#include <sstream>
#include <sys/stat.h>

namespace {

// The text of the X PRIMARY selection, read as a client of the test's display.
std::string primary_text() {
    static bool ready = gtk_init_check(nullptr, nullptr);
    if (!ready)
        return "<no display>";
    gchar *text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_PRIMARY));
    std::string s = text ? text : "";
    g_free(text);
    return s;
}

// Selects with the given keys and waits until the selection holds want.
::testing::AssertionResult selection_reads(VellitProcess &proc, const std::string &keys,
                                           const std::string &want) {
    proc.key(keys);
    std::string got;
    if (wait_for([&] { return (got = primary_text()) == want; }, 5000))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "selection holds \"" << got.substr(0, 200) << "\"";
}

std::vector<std::string> visible_windows(pid_t pid) {
    std::string out;
    // Dialogs have no title, so no name is asked for.
    run_command({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}, &out);
    std::vector<std::string> ids;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            ids.push_back(line);
    return ids;
}

// Waits for a dialog beside the main window and dismisses it with Return.
bool dismiss_dialog(VellitProcess &proc) {
    if (!wait_for([&] { return visible_windows(proc.pid()).size() >= 2; }, 15000))
        return false;
    run_command({"xdotool", "key", "--clearmodifiers", "Return"});
    return wait_for([&] { return visible_windows(proc.pid()).size() == 1; }, 5000);
}

VellitProcess::Options piped(const std::string &text) {
    VellitProcess::Options o;
    o.stdin_text = &text;
    return o;
}

TEST(StartupStdin, PipedTextShownUntitledAndUnmodified) {
    struct Case {
        std::string piped, shown;
    } cases[] = {
        {"one line\n", "one line\n"},
        {"a\r\nb\r\n", "a\r\nb\r\n"},
        // Not valid in the UTF-8 locale: read as ISO-8859-1, no byte lost.
        {"caf\xE9 cr\xE8me\n", "café crème\n"},
    };
    for (const Case &c : cases) {
        VellitProcess proc(piped(c.piped));
        ASSERT_TRUE(proc.wait_title("(Untitled)")) << proc.title();
        EXPECT_TRUE(selection_reads(proc, "ctrl+shift+End", c.shown));
    }
}

TEST(StartupStdin, EmptyOrSilentInputGivesEmptyDocument) {
    const std::string empty;
    VellitProcess::Options silent;
    silent.keep_stdin_open = true; // like a terminal where nothing is typed
    for (const VellitProcess::Options &o : {piped(empty), silent}) {
        VellitProcess proc(o);
        ASSERT_TRUE(proc.wait_title("(Untitled)")) << proc.title();
        proc.type("x");
        EXPECT_TRUE(proc.wait_title("*(Untitled)")) << proc.title();
        EXPECT_TRUE(selection_reads(proc, "shift+Home", "x"));
    }
}

// The window comes at once; the text when the input ends, unless the user has begun typing.
TEST(StartupStdin, LateInput) {
    VellitProcess::Options o;
    o.keep_stdin_open = true;
    {
        VellitProcess proc(o);
        ASSERT_TRUE(proc.wait_title("(Untitled)")) << proc.title();
        proc.write_stdin("la");
        g_usleep(300 * 1000); // the window stays usable meanwhile
        proc.write_stdin("te\n");
        proc.close_stdin();
        EXPECT_TRUE(selection_reads(proc, "ctrl+shift+End", "late\n"));
        EXPECT_EQ(proc.title(), "(Untitled)");
    }
    {
        VellitProcess proc(o);
        ASSERT_TRUE(proc.wait_title("(Untitled)")) << proc.title();
        proc.type("mine");
        ASSERT_TRUE(proc.wait_title("*(Untitled)")) << proc.title();
        proc.write_stdin("late\n");
        proc.close_stdin();
        EXPECT_TRUE(selection_reads(proc, "ctrl+shift+Home", "mine"));
    }
}

TEST(StartupStdin, ZeroByteIsReportedAndDashMeansStandardInput) {
    const std::string text("before\0after\n", 13);
    VellitProcess::Options o = piped(text);
    o.args = {"-"};
    VellitProcess proc(o);
    ASSERT_TRUE(dismiss_dialog(proc));
    ASSERT_TRUE(proc.wait_title("(Untitled)")) << proc.title();
    EXPECT_TRUE(selection_reads(proc, "ctrl+shift+End", "before"));
}

TEST(StartupStdin, TenMegabytesPiped) {
    std::string text;
    for (int i = 1; text.size() < (10u << 20); i++)
        text += "line " + std::to_string(i) + " of the piped text, some words to fill it up\n";
    text += "the last line";
    VellitProcess proc(piped(text));
    ASSERT_TRUE(proc.wait_title("(Untitled)", 30000)) << proc.title();
    EXPECT_TRUE(
        selection_reads(proc, "shift+End", "line 1 of the piped text, some words to fill it up"));
    proc.key("ctrl+End");
    EXPECT_TRUE(selection_reads(proc, "shift+Home", "the last line"));
}

class StartupFile : public ::testing::Test {
  protected:
    void SetUp() override { dir_ = make_temp_dir(); }
    std::string path(const std::string &name) const { return dir_ + "/" + name; }
    std::string dir_;
};

TEST_F(StartupFile, JumpPutsCursorOnLine) {
    write_file(path("lines.txt"), "one\ntwo\nthree\nfour\n");
    VellitProcess::Options o;
    o.args = {"--jump=3", path("lines.txt")};
    VellitProcess proc(o);
    ASSERT_TRUE(proc.wait_title("lines.txt")) << proc.title();
    EXPECT_TRUE(selection_reads(proc, "shift+End", "three"));
}

TEST_F(StartupFile, PositionAndDoubleDash) {
    write_file(path("notes.txt"), "one\ntwo\nthree\n");
    write_file(path("-notes.txt"), "dash\n");
    write_file(path("last.txt"), "one\ntwo\nthe last");
    GCharPtr uri(g_filename_to_uri(path("notes.txt").c_str(), nullptr, nullptr));
    struct Case {
        std::vector<std::string> args;
        std::string title, rest_of_line;
    } cases[] = {
        {{"+3:2", path("notes.txt")}, "notes.txt", "hree"},
        {{path("notes.txt") + ":3:2"}, "notes.txt", "hree"},
        {{path("notes.txt") + ":2"}, "notes.txt", "two"},
        {{std::string(uri.get()) + ":2"}, "notes.txt", "two"},
        {{"--", "-notes.txt"}, "-notes.txt", "dash"},
        // Out of range: the nearest place there is.
        {{"+0", path("notes.txt")}, "notes.txt", "one"},
        {{"+2:0", path("notes.txt")}, "notes.txt", "two"},
        {{"+99999999999:5", path("last.txt")}, "last.txt", "last"},
    };
    for (const Case &c : cases) {
        VellitProcess::Options o;
        o.args = c.args;
        o.cwd = dir_;
        VellitProcess proc(o);
        ASSERT_TRUE(proc.wait_title(c.title)) << proc.title();
        EXPECT_TRUE(selection_reads(proc, "shift+End", c.rest_of_line)) << c.args[0];
    }
}

// Another program's change is told in a bar when the window gains the focus again, which takes
// no focus: no dialog comes, and Alt+R reloads the file.
TEST_F(StartupFile, ChangedFileReloadedFromTheBarAtFocusIn) {
    write_file(path("shared.txt"), "mine\n");
    VellitProcess::Options o;
    o.args = {path("shared.txt")};
    VellitProcess proc(o);
    ASSERT_TRUE(proc.wait_title("shared.txt")) << proc.title();
    VellitProcess other({});
    ASSERT_FALSE(other.wait_window().empty());
    run_command({"xdotool", "windowactivate", "--sync", other.wait_window()});
    write_file(path("shared.txt"), "theirs, longer\n");
    run_command({"xdotool", "windowactivate", "--sync", proc.wait_window()});
    // Alt+R does nothing until the bar is there.
    EXPECT_TRUE(wait_for([&] {
        proc.key("alt+r");
        proc.key("ctrl+Home");
        proc.key("shift+End");
        return primary_text() == "theirs, longer";
    }));
    EXPECT_EQ(visible_windows(proc.pid()).size(), 1u) << "no question";
    EXPECT_EQ(proc.title(), "shared.txt");
}

// A set the conversion library does not know is dropped: the file is detected instead.
TEST_F(StartupFile, CodesetOption) {
    struct Case {
        const char *option;
        std::string bytes, shown;
    } cases[] = {
        {"--codeset=NO-SUCH-SET", "\xA4 5", "€ 5"}, // detected as ISO-8859-15
        {"--codeset=CP1251", "\xC0\xE1", "Аб"},
    };
    for (const Case &c : cases) {
        write_file(path("set.txt"), c.bytes);
        VellitProcess::Options o;
        o.args = {c.option, path("set.txt")};
        VellitProcess proc(o);
        ASSERT_TRUE(proc.wait_title("set.txt")) << proc.title();
        EXPECT_TRUE(selection_reads(proc, "ctrl+shift+End", c.shown)) << c.option;
    }
}

// No hang on a path that never ends: an error, then a usable untitled window, which no save
// writes over it.
TEST_F(StartupFile, DeviceIsRefused) {
    VellitProcess::Options o;
    o.args = {"/dev/zero"};
    VellitProcess proc(o);
    ASSERT_TRUE(dismiss_dialog(proc));
    ASSERT_TRUE(proc.wait_title("(Untitled)")) << proc.title();
    proc.type("x");
    EXPECT_TRUE(proc.wait_title("*(Untitled)")) << proc.title();
}

// A pipe named on the command line is read to its end as piped input is: the window is usable
// while no writer comes, Quit ends the wait, and the text that comes is the untitled document.
TEST_F(StartupFile, NamedPipeIsReadToItsEnd) {
    const std::string fifo = path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    VellitProcess::Options o;
    o.args = {fifo};
    {
        VellitProcess proc(o);
        ASSERT_TRUE(proc.wait_title("(Untitled)")) << proc.title();
        EXPECT_EQ(visible_windows(proc.pid()).size(), 1u) << "a message for a pipe";
        proc.key("ctrl+q");
        EXPECT_EQ(proc.wait_exit(), 0) << "Quit while no writer came";
    }
    VellitProcess proc(o);
    ASSERT_TRUE(proc.wait_title("(Untitled)")) << proc.title();
    // Opening the pipe for writing waits for its reader, which the editor is.
    std::string text;
    for (int i = 1; text.size() < (1u << 20); i++)
        text += "line " + std::to_string(i) + " through the pipe\n";
    FILE *writer = fopen(fifo.c_str(), "w");
    ASSERT_TRUE(writer);
    EXPECT_EQ(fwrite(text.data(), 1, text.size(), writer), text.size());
    fclose(writer);
    // The keys do nothing to an empty document until the text is in.
    EXPECT_TRUE(wait_for([&] {
        proc.key("ctrl+End");
        proc.key("shift+Up");
        return primary_text() == "line 37846 through the pipe\n";
    }));
    EXPECT_EQ(proc.title(), "(Untitled)");
}

TEST_F(StartupFile, NewNameAndUriInTitle) {
    write_file(path("by uri.txt"), "text");
    struct Case {
        std::string arg, title;
    } cases[] = {{path("new.txt"), "(new.txt)"}, {"file://" + path("by%20uri.txt"), "by uri.txt"}};
    for (const Case &c : cases) {
        VellitProcess::Options o;
        o.args = {c.arg};
        VellitProcess proc(o);
        EXPECT_TRUE(proc.wait_title(c.title)) << proc.title();
    }
}

// A new account has no data folder yet: it is made, private, and the file recorded in the
// desktop's list of recent files without a warning (which would end the program here).
TEST_F(StartupFile, RecentFilesInANewAccount) {
    write_file(path("seen.txt"), "text");
    const std::string data = path("home/.local/share");
    const std::string list = data + "/recently-used.xbel";
    GCharPtr uri(g_filename_to_uri(path("seen.txt").c_str(), nullptr, nullptr));
    VellitProcess::Options o;
    o.args = {path("seen.txt")};
    o.env["XDG_DATA_HOME"] = data;
    o.env["G_DEBUG"] = "fatal-warnings";
    VellitProcess proc(o);
    ASSERT_TRUE(proc.wait_title("seen.txt")) << proc.title();
    EXPECT_TRUE(wait_for([&] {
        return g_file_test(list.c_str(), G_FILE_TEST_IS_REGULAR) &&
               file_bytes(list).find(uri.get()) != std::string::npos;
    }));
    struct stat st = {};
    ASSERT_EQ(stat(data.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    proc.key("ctrl+q");
    EXPECT_EQ(proc.wait_exit(), 0);
}

// Where the window manager shows a window, from xdotool's "X=", "Y=", "WIDTH=", "HEIGHT=".
std::map<std::string, int> window_geometry(const std::string &window) {
    std::string out;
    run_command({"xdotool", "getwindowgeometry", "--shell", window}, &out);
    std::map<std::string, int> values;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.find('=') != std::string::npos)
            values[line.substr(0, line.find('='))] = atoi(line.c_str() + line.find('=') + 1);
    return values;
}

// Whether the dialog is placed over the middle of the main window, as a dialog of the window
// is (not centred on a window the manager had not yet placed).
bool shown_over(const std::string &dialog, const std::string &main_window) {
    std::map<std::string, int> d = window_geometry(dialog), m = window_geometry(main_window);
    const int dx = d["X"] + d["WIDTH"] / 2 - (m["X"] + m["WIDTH"] / 2);
    const int dy = d["Y"] + d["HEIGHT"] / 2 - (m["Y"] + m["HEIGHT"] / 2);
    return abs(dx) < m["WIDTH"] / 4 && abs(dy) < m["HEIGHT"] / 4;
}

// An address of no local file is refused with a message naming it, as a drop of it is, over
// the window.
TEST_F(StartupFile, AddressOfNoLocalFileRefused) {
    for (const std::string &arg :
         {std::string("http://example.org/x.txt"), "file://otherhost" + path("x.txt")}) {
        VellitProcess::Options o;
        o.args = {arg};
        o.cwd = dir_;
        VellitProcess proc(o);
        const std::string main_window = proc.wait_window();
        std::string dialog;
        ASSERT_TRUE(wait_for([&] {
            for (const std::string &w : visible_windows(proc.pid()))
                if (w != main_window)
                    dialog = w;
            return !dialog.empty();
        }));
        EXPECT_TRUE(shown_over(dialog, main_window)) << arg;
        ASSERT_TRUE(dismiss_dialog(proc)) << arg;
        EXPECT_TRUE(proc.wait_title("(Untitled)")) << proc.title();
    }
}

} // namespace

// A set given with "--codeset" is the file's from then on: used when it is opened without
// one, not for another file, until another is given; a damaged record of the choices is
// taken for none.
TEST_F(StartupFile, CodesetRememberedForTheFile) {
    const std::string koi8 = "\xF0\xD2\xC9\xD7\xC5\xD4"; // "Привет"
    write_file(path("chosen.txt"), koi8);
    write_file(path("other.txt"), koi8);
    const std::string state = make_temp_dir();
    auto shows = [&](const std::vector<std::string> &args, const std::string &text) {
        VellitProcess::Options o;
        o.args = args;
        o.state_home = state;
        VellitProcess proc(o);
        const std::string title = args.back().substr(args.back().rfind('/') + 1);
        ASSERT_TRUE(proc.wait_title(title)) << proc.title();
        EXPECT_TRUE(selection_reads(proc, "ctrl+shift+End", text)) << args[0];
        proc.key("ctrl+q");
        EXPECT_EQ(proc.wait_exit(), 0);
    };
    shows({"--codeset=KOI8-R", path("chosen.txt")}, "Привет");
    shows({path("chosen.txt")}, "Привет");
    shows({path("other.txt")}, "ðÒÉ×ÅÔ");
    shows({"--codeset=CP1251", path("chosen.txt")}, "рТЙЧЕФ");
    shows({path("chosen.txt")}, "рТЙЧЕФ");
    write_file(state + "/vellit/charsets/chosen", "vellit chosen character sets 1\nKOI8-R\n");
    shows({path("chosen.txt")}, "ðÒÉ×ÅÔ");
}
