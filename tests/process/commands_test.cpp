// SPDX-License-Identifier: GPL-2.0-or-later
// The commands as the window manager and the desktop see them: keep-above, New starting
// another process, and the settings file written when quitting.
#include "base/version.h"
#include "support/process.h"

#include <functional>
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Asks the X server anew on each call, so it can be polled inside wait_for; the text stays empty
// if the command prints nothing.
std::string window_state(const std::string &window) {
    std::string out;
    run_command({"xprop", "-id", window, "_NET_WM_STATE"}, &out);
    return out;
}

// Looks for the atom's name in what xprop prints, so a window without the property counts as not
// above.
bool kept_above(const std::string &window) {
    return window_state(window).find("_NET_WM_STATE_ABOVE") != std::string::npos;
}

// The trailing newline is cut off so that the id can be compared with the one wait_window()
// returned.
std::string active_window() {
    std::string out;
    run_command({"xdotool", "getactivewindow"}, &out);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// The window manager gives the focus to a dialog over the main window, and back.
bool dialog_active(const std::string &main_window) {
    // With another window active than the main one, that window is taken for the dialog. While the
    // focus is changing hands there may be no active window; the empty id then counts as no
    // dialog, so callers poll this.
    const std::string active = active_window();
    return !active.empty() && active != main_window;
}

// Keys to whatever window has the focus (a dialog over the main window).
void key_to_focus(const std::string &keys) {
    // No window id is given, so xdotool types into whichever window has the focus. Callers first
    // wait for dialog_active(), or the keys would reach the main window.
    run_command({"xdotool", "key", "--clearmodifiers", "--delay", "30", keys});
}

std::string settings_path(const std::string &config_home) {
    return config_home + "/vellit/vellitrc";
}

// The mode is set after writing and lets other users execute the file too, which AsOrdinaryUser
// needs for its wrapper. Returns the path so that a caller can store it directly.
std::string make_executable(const std::string &path, const std::string &script) {
    write_file(path, script);
    g_chmod(path.c_str(), 0755);
    return path;
}

TEST(Commands, CtrlTTogglesKeepAbove) {
    VellitProcess p({});
    std::string window = p.wait_window();
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(p.wait_title("(Untitled)"));
    EXPECT_FALSE(kept_above(window));
    p.key("ctrl+t");
    // The window manager changes the property some time after the key, hence the polling instead
    // of a single look.
    EXPECT_TRUE(wait_for([&] { return kept_above(window); })) << window_state(window);
    p.key("ctrl+t");
    EXPECT_TRUE(wait_for([&] { return !kept_above(window); })) << window_state(window);
    p.key("ctrl+q");
    EXPECT_EQ(p.wait_exit(), 0);
}

TEST(Commands, NewStartsTheProgramFromThePath) {
    struct Case {
        std::vector<std::string> args;
        std::string recorded;
    } cases[] = {
        {{}, "args:\nstdin:/dev/null\n"},
        // A set outside the locale's list is forced, and passed on.
        {{"--codeset=EUC-JP"}, "args: --codeset=EUC-JP\nstdin:/dev/null\n"},
        // One in the list is not.
        {{"--codeset=UTF-8"}, "args:\nstdin:/dev/null\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.empty() ? "no option" : c.args[0]);
        const std::string bin = make_temp_dir();
        const std::string record = bin + "/started";
        make_executable(bin + "/vellit",
                        "#!/bin/sh\n"
                        "{ printf 'args:'; for a; do printf ' %s' \"$a\"; done;\n"
                        "  printf '\\nstdin:%s\\n' \"$(readlink /proc/self/fd/0)\"; }"
                        " > '" +
                            record +
                            ".tmp'\n"
                            "mv '" +
                            record + ".tmp' '" + record + "'\n");
        VellitProcess::Options options;
        options.args = c.args;
        // The recording script's folder comes first, so a lookup of "vellit" finds it; the rest of
        // the path stays, as the script itself needs readlink and mv.
        options.env["PATH"] = bin + ":" + g_getenv("PATH");
        VellitProcess p(options);
        ASSERT_TRUE(p.wait_title("(Untitled)"));
        p.key("ctrl+n");
        EXPECT_TRUE(wait_for([&] { return g_file_test(record.c_str(), G_FILE_TEST_EXISTS); }));
        EXPECT_EQ(file_bytes(record), c.recorded);
        // The settings are written first, so that the new window starts with them.
        EXPECT_TRUE(g_file_test(settings_path(p.config_home()).c_str(), G_FILE_TEST_EXISTS));
        p.key("ctrl+q");
        EXPECT_EQ(p.wait_exit(), 0);
    }
}

// The newline belongs to the searched text, so a width of 80 does not match a window 800 wide.
bool window_size_is(const std::string &window, int width, int height) {
    std::string out;
    run_command({"xwininfo", "-id", window}, &out);
    return out.find("Width: " + std::to_string(width) + "\n") != std::string::npos &&
           out.find("Height: " + std::to_string(height) + "\n") != std::string::npos;
}

TEST(Commands, QuitWritesTheSevenLinesIntoANewFolder) {
    const std::string home = make_temp_dir(); // no vellit folder in it yet
    VellitProcess::Options options;
    options.config_home = home;
    VellitProcess p(options);
    const std::string window = p.wait_window();
    ASSERT_TRUE(p.wait_title("(Untitled)"));
    run_command({"xdotool", "windowsize", "--sync", window, "800", "500"});
    // The size must have been reached before quitting, because the second and third lines of the
    // settings file are expected to be 800 and 500.
    ASSERT_TRUE(wait_for([&] { return window_size_is(window, 800, 500); }));
    p.key("alt+o");
    p.key("w"); // Word Wrap
    p.key("ctrl+q");
    EXPECT_EQ(p.wait_exit(), 0);
    EXPECT_EQ(p.output(), "");
    EXPECT_EQ(file_bytes(settings_path(home)),
              std::string(PROGRAM_VERSION) + "\n800\n500\nMonospace 12\n1\n0\n0\n");
    struct stat st;
    ASSERT_EQ(stat((home + "/vellit").c_str(), &st), 0);
    // The mask drops the file type bits from st_mode; what is left must grant access to the owner
    // alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(Commands, NextStartRestoresTheSettings) {
    const std::string home = make_temp_dir();
    // The size can be seen on the window, but the font and the three flags are checked only by the
    // round trip: the file written on quitting must equal this text byte for byte.
    const std::string saved =
        std::string(PROGRAM_VERSION) + "\n700\n450\nDejaVu Serif 14\n0\n1\n1\n";
    g_mkdir((home + "/vellit").c_str(), 0700);
    write_file(settings_path(home), saved);
    VellitProcess::Options options;
    options.config_home = home;
    VellitProcess p(options);
    const std::string window = p.wait_window();
    ASSERT_TRUE(p.wait_title("(Untitled)"));
    EXPECT_TRUE(wait_for([&] { return window_size_is(window, 700, 450); }));
    // Quitting at once writes back what start-up applied.
    p.key("ctrl+q");
    EXPECT_EQ(p.wait_exit(), 0);
    EXPECT_EQ(file_bytes(settings_path(home)), saved);
}

// Runs the program as the user "nobody" when the tests run as root, who may write any file.
class AsOrdinaryUser {
  public:
    // As root, puts a wrapper script in dir and points VELLIT_BINARY at it, so it must be
    // constructed before the VellitProcess. The script uses exec, so the program keeps the process
    // id and its exit status arrives unchanged. For any other user nothing is altered.
    explicit AsOrdinaryUser(const std::string &dir) {
        if (geteuid() != 0)
            return;
        const char *binary = g_getenv("VELLIT_BINARY");
        // Copied at once, since g_setenv() below may invalidate the pointer that g_getenv()
        // returned.
        saved_ = binary ? binary : "";
        // vellit_binary() is called before the variable changes, so the wrapper names the real
        // program and not itself.
        wrapper_ = make_executable(dir + "/vellit-as-nobody",
                                   "#!/bin/sh\nexec setpriv --reuid=65534 --regid=65534 "
                                   "--clear-groups -- '" +
                                       vellit_binary() + "' \"$@\"\n");
        g_setenv("VELLIT_BINARY", wrapper_.c_str(), TRUE);
    }
    ~AsOrdinaryUser() {
        if (!wrapper_.empty())
            g_setenv("VELLIT_BINARY", saved_.c_str(), TRUE);
    }
    // Hands path over to the user the program runs as.
    void give(const std::string &path) const {
        // Does nothing without a wrapper, as the files then already belong to the user running the
        // program.
        if (!wrapper_.empty() && chown(path.c_str(), 65534, 65534) != 0)
            ADD_FAILURE() << "cannot hand over " << path;
    }

  private:
    // An empty wrapper_ also tells the destructor and give() that the user was not switched.
    std::string saved_, wrapper_;
};

TEST(Commands, ReadOnlySettingsFileIsReportedAndKept) {
    const std::string home = make_temp_dir();
    const std::string old = std::string(PROGRAM_VERSION) + "\n640\n480\nMonospace 10\n0\n0\n0\n";
    g_mkdir((home + "/vellit").c_str(), 0700);
    write_file(settings_path(home), old);
    const std::string bin = make_temp_dir();
    g_chmod(bin.c_str(), 0755);
    AsOrdinaryUser user(bin);
    // The folder was made with mode 0700, so without the handover the other user could not even
    // reach the settings file, let alone read it.
    for (const std::string &path : {home, home + "/vellit", settings_path(home)})
        user.give(path);
    // Mode 0444 stops even the owner from opening the file for writing, but not root, hence the
    // change of user.
    g_chmod(settings_path(home).c_str(), 0444);

    VellitProcess::Options options;
    options.config_home = home;
    VellitProcess p(options);
    ASSERT_TRUE(p.wait_title("(Untitled)"));
    // Changes an option, so that a save that did go through would leave contents different from
    // the old ones.
    p.key("alt+o");
    p.key("w");
    p.key("ctrl+q");
    EXPECT_EQ(p.wait_exit(), 0);
    EXPECT_EQ(p.output(), "vellit: can't save config file - " + settings_path(home) + "\n");
    EXPECT_EQ(file_bytes(settings_path(home)), old);
}

// A settings file that is no regular file neither blocks start-up nor is replaced on quitting;
// a link to a file is read, and written through.
TEST(Commands, SettingsFileBehindALinkOrNoRegularFile) {
    const std::string saved = "0.8.18.1\n700\n450\nDejaVu Serif 14\n0\n1\n1\n";
    struct Case {
        const char *what;
        std::function<void(const std::string &path, const std::string &dir)> make;
        // Whether quitting may write through the path; if not, the message on the output is
        // expected instead.
        bool written;
    } cases[] = {
        {"FIFO",
         [](const std::string &path, const std::string &) {
             // A failed ASSERT leaves only this lambda; the lstat() in the loop then stops the
             // test if the path is missing.
             ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
         },
         false},
        {"link to /dev/zero",
         [](const std::string &path, const std::string &) {
             ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
         },
         false},
        {"link to a file",
         [&](const std::string &path, const std::string &dir) {
             write_file(dir + "/elsewhere", saved);
             ASSERT_EQ(symlink((dir + "/elsewhere").c_str(), path.c_str()), 0);
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string home = make_temp_dir();
        const std::string path = settings_path(home);
        g_mkdir((home + "/vellit").c_str(), 0700);
        c.make(path, home);
        struct stat before;
        // lstat() looks at the link itself, not at what it points to.
        ASSERT_EQ(lstat(path.c_str(), &before), 0);
        VellitProcess::Options options;
        options.config_home = home;
        VellitProcess p(options);
        // Opening a FIFO without a writer would block, and /dev/zero never ends, so reading either
        // like a plain file would keep this title from appearing.
        ASSERT_TRUE(p.wait_title("(Untitled)"));
        p.key("ctrl+q");
        EXPECT_EQ(p.wait_exit(), 0);
        EXPECT_EQ(p.output(), c.written ? "" : "vellit: can't save config file - " + path + "\n");
        struct stat after;
        ASSERT_EQ(lstat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
        // A new file renamed over the path would have another inode, even where the type is the
        // same.
        EXPECT_EQ(after.st_ino, before.st_ino);
        if (c.written) {
            EXPECT_EQ(file_bytes(home + "/elsewhere"), saved);
        }
    }
    struct stat zero;
    // A save that replaced the link's target would have left a regular file here.
    ASSERT_EQ(stat("/dev/zero", &zero), 0);
    EXPECT_TRUE(S_ISCHR(zero.st_mode));
}

TEST(Commands, WindowManagerCloseOfModifiedDocumentAsksFirst) {
    VellitProcess p({});
    const std::string window = p.wait_window();
    ASSERT_TRUE(p.wait_title("(Untitled)"));
    p.type("abc");
    ASSERT_TRUE(p.wait_title("*(Untitled)"));
    p.key("alt+F4");
    ASSERT_TRUE(wait_for([&] { return dialog_active(window); }));
    key_to_focus("Escape"); // the question is dismissed: the window stays
    // The main window must have the focus back before the second alt+F4, or that key would go to
    // the closing dialog.
    ASSERT_TRUE(wait_for([&] { return !dialog_active(window); }));
    // Here -1 means that the process is still running after 500 ms.
    EXPECT_EQ(p.wait_exit(500), -1);
    EXPECT_EQ(p.title(), "*(Untitled)");

    p.key("alt+F4");
    ASSERT_TRUE(wait_for([&] { return dialog_active(window); }));
    key_to_focus("alt+n"); // No: quit without saving
    EXPECT_EQ(p.wait_exit(), 0);
    // Discarding the document does not skip the settings, which are written on this way out as
    // well.
    EXPECT_TRUE(g_file_test(settings_path(p.config_home()).c_str(), G_FILE_TEST_EXISTS));
}

} // namespace
