// SPDX-License-Identifier: GPL-2.0-or-later
// A Find at the end of a 20 MB file opened as the program opens one (its first bytes read
// ahead, its first screen shown before the rest goes in), typed as a user does (Ctrl+F, Ctrl+V,
// Return) and timed from the Return until the process is quiet, beside a bare window that reads
// the file whole and searches line by line with g_utf8_casefold; in alternating rounds, under a
// window manager, which gives the focus back to the window when the dialog closes. Prints the
// medians and the median of the per-round ratios, with their ranges.
//   bench/run-search.sh [BUILD_DIR] [RUNS]
#include "app/document.h"
#include "app/startup.h"
#include "base/gptr.h"
#include "base/state.h"
#include "file/file.h"
#include "search/search.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <gdk/gdkkeysyms.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char *END_STRING = "zebra at the end";

constexpr gsize FILE_BYTES = 20u << 20;
constexpr gsize LINE_CHARS = 80;
constexpr gint64 QUIET_US = 400000; // idle this long: the work is over
constexpr gint WINDOW_WIDTH = 600, WINDOW_HEIGHT = 400;
constexpr const char *FONT = "Monospace 12"; // the program's own without a settings file

// Lines of 80 characters of prose; END_STRING, on a line of its own, closes the file.
std::string make_file_text() {
    std::string line;
    while (line.size() < LINE_CHARS)
        line += "The quick brown fox jumps over the lazy dog and runs back home again. ";
    line.resize(LINE_CHARS);
    line += '\n';
    std::string text;
    text.reserve(FILE_BYTES + line.size() + strlen(END_STRING) + 1);
    while (text.size() < FILE_BYTES)
        text += line;
    return text + END_STRING + "\n";
}

// Watches the processor time of every thread of the process but its own, each millisecond,
// and runs a callback on the main loop once none has run for QUIET_US; the callback is given
// the moment of the last activity, so the quiet wait itself is not counted. Timers on the main
// thread would keep the process busy; the watcher's thread costs nothing it counts.
class QuietWatch {
  public:
    QuietWatch() : thread_(g_thread_new("quiet-watch", watch, this)) {}
    ~QuietWatch() {
        stop_ = true;
        g_thread_join(thread_);
    }
    QuietWatch(const QuietWatch &) = delete;
    QuietWatch &operator=(const QuietWatch &) = delete;

    void when_quiet(std::function<void(gint64)> done) {
        done_ = std::move(done);
        since_ = g_get_monotonic_time();
        armed_ = true;
    }
    // Runs the main loop until the process is quiet; returns the moment of its last activity.
    gint64 wait() {
        bool quiet = false;
        gint64 at = 0;
        when_quiet([&](gint64 t) {
            at = t;
            quiet = true;
        });
        while (!quiet)
            g_main_context_iteration(nullptr, TRUE);
        return at;
    }

  private:
    static gpointer watch(gpointer data) {
        auto *self = static_cast<QuietWatch *>(data);
        self->own_tid_ = std::to_string(syscall(SYS_gettid));
        gint64 last_ns = -1;
        while (!self->stop_) {
            g_usleep(1000);
            const gint64 ns = self->cpu_ns(), now = g_get_monotonic_time();
            if (ns != last_ns) {
                last_ns = ns;
                self->last_change_ = now;
            }
            if (!self->armed_)
                continue;
            // Armed after since_ was set: it is read only now.
            const gint64 last = std::max(self->last_change_.load(), self->since_.load());
            if (now - last > QUIET_US) {
                self->armed_ = false;
                self->quiet_at_ = last;
                g_idle_add(fire, self);
            }
        }
        return nullptr;
    }
    static gboolean fire(gpointer data) {
        auto *self = static_cast<QuietWatch *>(data);
        std::function<void(gint64)> done = std::move(self->done_);
        done(self->quiet_at_);
        return FALSE;
    }
    // Run time of the other threads, in ns, from the scheduler's counts.
    gint64 cpu_ns() const {
        gint64 sum = 0;
        DIR *dir = opendir("/proc/self/task");
        if (!dir)
            return sum;
        while (dirent *e = readdir(dir)) {
            if (e->d_name[0] == '.' || own_tid_ == e->d_name)
                continue;
            std::ifstream in(std::string("/proc/self/task/") + e->d_name + "/schedstat");
            gint64 run = 0;
            if (in >> run)
                sum += run;
        }
        closedir(dir);
        return sum;
    }

    std::atomic<bool> stop_{false}, armed_{false};
    std::atomic<gint64> since_{0}, last_change_{0}, quiet_at_{0};
    std::string own_tid_;
    std::function<void(gint64)> done_; // used on the main thread only
    GThread *thread_;
};

// A key pressed and released on a top-level window, queued as the X server's would be.
void put_key(GtkWidget *toplevel, guint keyval, guint modifiers = 0) {
    GdkKeymapKey *keys = nullptr;
    gint n = 0;
    gdk_keymap_get_entries_for_keyval(gdk_keymap_get_default(), keyval, &keys, &n);
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent *event = gdk_event_new(type);
        event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(toplevel)));
        event->key.time = GDK_CURRENT_TIME;
        event->key.state = modifiers;
        event->key.keyval = keyval;
        event->key.hardware_keycode = n > 0 ? keys[0].keycode : 0;
        event->key.group = n > 0 ? keys[0].group : 0;
        event->key.string = g_strdup("");
        gdk_event_put(event);
        gdk_event_free(event);
    }
    g_free(keys);
}

// The Find dialog, once it shows: the only dialog either program opens here.
GtkWidget *shown_dialog() {
    GtkWidget *found = nullptr;
    GList *windows = gtk_window_list_toplevels();
    for (GList *w = windows; w; w = w->next)
        if (GTK_IS_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data)))
            found = GTK_WIDGET(w->data);
    g_list_free(windows);
    return found;
}

struct FindRun {
    QuietWatch &watch;
    gint64 returned = 0, quiet = 0;
    bool done = false;
};

void press_return(FindRun *run, GtkWidget *dialog) {
    run->returned = g_get_monotonic_time();
    put_key(dialog, GDK_Return);
    run->watch.when_quiet([run](gint64 at) {
        run->quiet = at;
        run->done = true;
    });
}

// The dialog runs a loop of its own: the keys for it come from the main loop.
gboolean cb_paste_into_dialog(gpointer data) {
    auto *run = static_cast<FindRun *>(data);
    GtkWidget *dialog = shown_dialog();
    if (!dialog)
        return TRUE;
    put_key(dialog, GDK_v, GDK_CONTROL_MASK);
    run->watch.when_quiet([run, dialog](gint64) { press_return(run, dialog); });
    return FALSE;
}

// Ctrl+F on the window, Ctrl+V with END_STRING on the clipboard once the Find dialog shows,
// Return once that is done: seconds from the Return until the process is quiet.
double find_at_end(GtkWidget *window, QuietWatch &watch) {
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), END_STRING, -1);
    FindRun run{watch};
    put_key(window, GDK_f, GDK_CONTROL_MASK);
    g_timeout_add(5, cb_paste_into_dialog, &run);
    while (!run.done)
        g_main_context_iteration(nullptr, TRUE);
    return double(run.quiet - run.returned) / 1e6;
}

bool selects_end_string(GtkTextBuffer *buffer) {
    GtkTextIter start, end;
    gtk_text_buffer_get_selection_bounds(buffer, &start, &end);
    GCharPtr text(gtk_text_buffer_get_text(buffer, &start, &end, FALSE));
    return strcmp(text.get(), END_STRING) == 0;
}

// The bare program: its window, the file set in one piece, and on Ctrl+F a Find dialog whose
// search folds each line with g_utf8_casefold.

// The first match of the folded needle at or after from, line by line. Folding leaves the
// characters of this text where they were, which is all the bare search needs.
bool bare_search(const GtkTextIter &from, const gchar *needle, GtkTextIter *ms, GtkTextIter *me) {
    GtkTextIter line = from;
    gtk_text_iter_set_line_offset(&line, 0);
    do {
        GtkTextIter end = line;
        if (!gtk_text_iter_ends_line(&end))
            gtk_text_iter_forward_to_line_end(&end);
        GCharPtr text(gtk_text_iter_get_text(&line, &end));
        GCharPtr folded(g_utf8_casefold(text.get(), -1));
        for (const gchar *hit = strstr(folded.get(), needle); hit; hit = strstr(hit + 1, needle)) {
            *ms = line;
            gtk_text_iter_forward_chars(ms, gint(g_utf8_pointer_to_offset(folded.get(), hit)));
            if (gtk_text_iter_compare(ms, &from) >= 0) {
                *me = *ms;
                gtk_text_iter_forward_chars(me, gint(g_utf8_strlen(needle, -1)));
                return true;
            }
        }
    } while (gtk_text_iter_forward_line(&line));
    return false;
}

void bare_find(GtkWidget *view, const gchar *needle) {
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    GtkTextIter cursor, ms, me;
    gtk_text_buffer_get_iter_at_mark(buffer, &cursor, gtk_text_buffer_get_insert(buffer));
    if (!bare_search(cursor, needle, &ms, &me)) {
        gtk_text_buffer_get_start_iter(buffer, &cursor);
        if (!bare_search(cursor, needle, &ms, &me))
            return;
    }
    gtk_text_buffer_select_range(buffer, &me, &ms);
    gtk_text_view_scroll_to_mark(GTK_TEXT_VIEW(view), gtk_text_buffer_get_insert(buffer), 0.05,
                                 FALSE, 0.0, 0.0);
}

void bare_run_find(GtkWidget *view) {
    GtkWidget *dialog = gtk_dialog_new_with_buttons(
        "Find", GTK_WINDOW(gtk_widget_get_toplevel(view)), GTK_DIALOG_DESTROY_WITH_PARENT,
        GTK_STOCK_CANCEL, GTK_RESPONSE_CANCEL, GTK_STOCK_FIND, GTK_RESPONSE_OK, nullptr);
    GtkWidget *entry = gtk_entry_new();
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), entry, FALSE,
                       FALSE, 0);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    gtk_widget_show(entry);
    const bool ok = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK;
    GCharPtr needle(g_utf8_casefold(gtk_entry_get_text(GTK_ENTRY(entry)), -1));
    gtk_widget_destroy(dialog);
    if (ok && *needle)
        bare_find(view, needle.get());
}

void bare_cb_find(GtkMenuItem *, gpointer view) {
    bare_run_find(GTK_WIDGET(view));
}

// Search -> Find, on Ctrl+F as the stock item has it.
GtkWidget *bare_menu_bar(GtkWidget *window, GtkWidget *view) {
    GtkAccelGroup *accel = gtk_accel_group_new();
    gtk_window_add_accel_group(GTK_WINDOW(window), accel);
    GtkWidget *find = gtk_image_menu_item_new_from_stock(GTK_STOCK_FIND, accel);
    g_object_unref(accel);
    g_signal_connect(find, "activate", G_CALLBACK(bare_cb_find), view);
    GtkWidget *menu = gtk_menu_new();
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), find);
    GtkWidget *item = gtk_menu_item_new_with_mnemonic("_Search");
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), menu);
    GtkWidget *bar = gtk_menu_bar_new();
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), item);
    return bar;
}

// Shown first, then given the file's text; the cursor at the start, in view.
GtkWidget *bare_open(const std::string &path, GtkWidget **view_out) {
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), WINDOW_WIDTH, WINDOW_HEIGHT);
    GtkWidget *vbox = gtk_vbox_new(FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), vbox);
    GtkWidget *sw = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(sw), GTK_POLICY_AUTOMATIC,
                                   GTK_POLICY_ALWAYS);
    GtkWidget *view = gtk_text_view_new();
    gtk_container_add(GTK_CONTAINER(sw), view);
    gtk_box_pack_start(GTK_BOX(vbox), bare_menu_bar(window, view), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(vbox), sw, TRUE, TRUE, 0);
    PangoFontDescription *font = pango_font_description_from_string(FONT);
    gtk_widget_modify_font(view, font);
    pango_font_description_free(font);
    gtk_widget_show_all(window);
    gchar *text = nullptr;
    gsize len = 0;
    if (!g_file_get_contents(path.c_str(), &text, &len, nullptr))
        abort();
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    gtk_text_buffer_set_text(buffer, text, gint(len));
    g_free(text);
    GtkTextIter start;
    gtk_text_buffer_get_start_iter(buffer, &start);
    gtk_text_buffer_place_cursor(buffer, &start);
    gtk_text_view_scroll_to_iter(GTK_TEXT_VIEW(view), &start, 0.0, FALSE, 0.0, 0.0);
    *view_out = view;
    return window;
}

double bare_round(const std::string &path, QuietWatch &watch) {
    GtkWidget *view = nullptr;
    GtkWidget *window = bare_open(path, &view);
    watch.wait();
    const double t = find_at_end(window, watch);
    if (!selects_end_string(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view))))
        abort();
    gtk_widget_destroy(window);
    watch.wait();
    return t;
}

// As the start opens a file named on the command line: its first bytes read ahead, then its
// first screen shown before the rest goes in.
double vellit_round(const std::string &path, QuietWatch &watch) {
    gtk_window_present(GTK_WINDOW(pub->mw->window));
    DocumentInfoPtr fi = document_info_for_path(path.c_str());
    file_prefetch(fi.get());
    if (document_open(std::move(fi)) != 0)
        abort();
    watch.wait();
    // A first Find, as after the start: an empty entry, Match case off.
    search_state().search_string.reset();
    search_state().match_case = 0;
    const double t = find_at_end(pub->mw->window, watch);
    if (!selects_end_string(pub->mw->buffer))
        abort();
    return t;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Rounds {
    std::vector<double> ours, bare;
};

void report(const Rounds &p) {
    std::vector<double> ratios;
    for (size_t i = 0; i < p.ours.size(); ++i)
        ratios.push_back(p.ours[i] / p.bare[i]);
    auto range = [](const std::vector<double> &v) {
        return std::minmax_element(v.begin(), v.end());
    };
    const auto o = range(p.ours), b = range(p.bare), r = range(ratios);
    printf("Find at the end, from the Return until quiet\n"
           "  vellit %.1f ms (%.1f-%.1f)  bare %.1f ms (%.1f-%.1f)  ratio %.3f (%.3f-%.3f)\n",
           median(p.ours) * 1e3, *o.first * 1e3, *o.second * 1e3, median(p.bare) * 1e3,
           *b.first * 1e3, *b.second * 1e3, median(ratios), *r.first, *r.second);
}

int run(int runs) {
    const TempDir dir("vellit-bench-search-XXXXXX");
    const std::string path = dir.path() + "/lines-20m.txt";
    const std::string text = make_file_text();
    if (!g_file_set_contents(path.c_str(), text.data(), gssize(text.size()), nullptr))
        abort();
    // A blinking cursor never lets the process be quiet for long.
    g_object_set(gtk_settings_get_default(), "gtk-cursor-blink", FALSE, nullptr);
    app_state_create();
    startup_create_window();
    QuietWatch watch;
    watch.wait();
    Rounds find;
    for (int r = 0; r < runs; ++r) {
        // The order alternates, so that neither side always runs on a warmer machine.
        if (r % 2 == 0) {
            find.bare.push_back(bare_round(path, watch));
            find.ours.push_back(vellit_round(path, watch));
        } else {
            find.ours.push_back(vellit_round(path, watch));
            find.bare.push_back(bare_round(path, watch));
        }
    }
    printf("file %.1f MB of %zu-character lines, opened in two steps, %d runs; medians (ranges)\n",
           double(text.size()) / (1 << 20), LINE_CHARS, runs);
    report(find);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    // What the opened document leaves in the state folder goes with the run.
    const TempDir state("vellit-bench-state-XXXXXX");
    g_setenv("XDG_STATE_HOME", state.path().c_str(), TRUE);
    gtk_init(&argc, &argv);
    return run(argc > 1 ? std::max(1, atoi(argv[1])) : 5);
}
