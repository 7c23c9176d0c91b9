// SPDX-License-Identifier: GPL-2.0-or-later
// What keeping drafts costs the editor: the longest stall of the main loop, the memory added
// and the main thread's processor time while one draft of a 1, 20 and 100 MB document is
// taken, beside a bare draft fetched and written in one piece in the main thread; and typing
// into a 20 MB document with drafts on, beside drafts off.
//   bench/run-drafts.sh cost [BUILD_DIR] [ROUNDS]
#include "app/drafting.h"
#include "app/startup.h"
#include "base/gptr.h"
#include "base/state.h"
#include "draft_bench.h"
#include "file/draft.h"
#include "view/undo.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <gdk/gdkkeysyms.h>
#include <glib/gstdio.h>
#include <string>
#include <time.h>
#include <vector>

namespace {

constexpr size_t TYPED_CHARS = 48000;

void flush() {
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
}

void load(const std::string &text) {
    load_text(text);
    flush();
}

double cpu_seconds(clockid_t clock) {
    struct timespec ts;
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

long status_kb(const char *field) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(strlen(field)));
    return -1;
}

// A timer that notes the longest gap between its runs: how long the loop was held up.
struct StallMeter {
    gint64 last = 0;
    gint64 longest = 0;
    static gboolean tick(gpointer data) {
        auto *m = static_cast<StallMeter *>(data);
        const gint64 now = g_get_monotonic_time();
        m->longest = std::max(m->longest, now - m->last);
        m->last = now;
        return TRUE;
    }
};

// What one draft cost: the longest stall and the main thread's processor time (ms), and the
// peak resident memory above what was resident before (MB).
struct Cost {
    double stall = 0, cpu = 0, memory = 0;
    void keep_worst(const Cost &c) {
        stall = std::max(stall, c.stall);
        cpu = std::max(cpu, c.cpu);
        memory = std::max(memory, c.memory);
    }
};

// Runs the loop, measuring, until done() holds.
template <typename Done> Cost measure_until(Done done) {
    const long resident = status_kb("VmRSS:");
    {
        std::ofstream peak("/proc/self/clear_refs");
        peak << "5"; // the peak starts again from what is resident now
    }
    const double cpu = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
    StallMeter meter;
    meter.last = g_get_monotonic_time();
    const guint id = g_timeout_add_full(G_PRIORITY_HIGH, 1, StallMeter::tick, &meter, nullptr);
    while (!done())
        gtk_main_iteration_do(TRUE);
    g_source_remove(id);
    StallMeter::tick(&meter);
    Cost c;
    c.stall = double(meter.longest) / 1000.0;
    c.cpu = (cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - cpu) * 1000.0;
    c.memory = double(status_kb("VmHWM:") - resident) / 1024.0;
    return c;
}

// One change at the end, then the loop runs until the draft holding it is on the disk. The
// stall is measured from shortly before the draft is due, so the change's own redraw is left
// out.
Cost draft_cost() {
    GtkTextBuffer *buffer = pub->mw->buffer;
    g_unlink(own_draft().c_str());
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(buffer, &end);
    gtk_text_buffer_insert(buffer, &end, "x", 1);
    const gint64 due = g_get_monotonic_time() + 1300 * 1000;
    while (g_get_monotonic_time() < due) {
        flush();
        g_usleep(1000);
    }
    const Cost cost = measure_until([] { return !drafting_busy(); });
    gtk_text_buffer_set_modified(buffer, FALSE);
    return cost;
}

// The same draft fetched and written in one piece inside the main loop.
Cost bare_cost() {
    const std::string file = own_draft() + ".bare";
    bool done = false;
    auto write_once = [](gpointer data) -> gboolean {
        auto *args = static_cast<std::pair<const std::string *, bool *> *>(data);
        GtkTextIter start, end;
        gtk_text_buffer_get_bounds(pub->mw->buffer, &start, &end);
        GCharPtr text(gtk_text_buffer_get_text(pub->mw->buffer, &start, &end, FALSE));
        g_file_set_contents(args->first->c_str(), text.get(), -1, nullptr);
        *args->second = true;
        return FALSE;
    };
    std::pair<const std::string *, bool *> args{&file, &done};
    g_timeout_add(50, write_once, &args);
    const Cost cost = measure_until([&] { return done; });
    g_unlink(file.c_str());
    return cost;
}

guint keycode_for(guint keyval) {
    GdkKeymapKey *keys = nullptr;
    gint n = 0;
    guint code = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_default(), keyval, &keys, &n) && n > 0)
        code = keys[0].keycode;
    g_free(keys);
    return code;
}

void send_key(char ch) {
    const guint keyval = ch == '\n' ? GDK_Return : gdk_unicode_to_keyval(guchar(ch));
    static std::vector<guint> codes(256, G_MAXUINT);
    guint &code = codes[guchar(ch)];
    if (code == G_MAXUINT)
        code = keycode_for(keyval);
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent *event = gdk_event_new(type);
        event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(pub->mw->window)));
        event->key.time = GDK_CURRENT_TIME;
        event->key.keyval = keyval;
        event->key.hardware_keycode = code;
        const gchar s[2] = {ch == '\n' ? '\r' : ch, 0};
        event->key.string = g_strdup(s);
        event->key.length = 1;
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
    flush();
}

// Wall time, the main thread's processor time (what typing waits for), and the whole
// process's (the draft writer's thread included).
struct Timing {
    double wall = 0;
    double cpu = 0;
    double process_cpu = 0;
};

// Typing in the middle of the document, so that edits fall inside the part already copied.
Timing type_into(const std::string &document, size_t *drafts) {
    load(document);
    GtkTextIter middle;
    gtk_text_buffer_get_iter_at_offset(pub->mw->buffer, &middle,
                                       gtk_text_buffer_get_char_count(pub->mw->buffer) / 2);
    gtk_text_buffer_place_cursor(pub->mw->buffer, &middle);
    const std::string file = own_draft();
    gint64 mtime = 0;
    *drafts = 0;
    const auto wall = std::chrono::steady_clock::now();
    const double cpu = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
    const double process_cpu = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
    for (size_t i = 0; i < TYPED_CHARS; i++) {
        send_key(i % 61 == 60 ? '\n' : "drafts keep what was typed "[i % 27]);
        GStatBuf st;
        if (i % 16 == 0 && g_stat(file.c_str(), &st) == 0 &&
            st.st_mtim.tv_sec * G_GINT64_CONSTANT(1000000000) + st.st_mtim.tv_nsec != mtime) {
            mtime = st.st_mtim.tv_sec * G_GINT64_CONSTANT(1000000000) + st.st_mtim.tv_nsec;
            ++*drafts;
        }
    }
    Timing t{std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count(),
             cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - cpu,
             cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - process_cpu};
    while (drafting_busy())
        gtk_main_iteration_do(TRUE);
    gtk_text_buffer_set_modified(pub->mw->buffer, FALSE);
    return t;
}

Timing median(std::vector<Timing> v) {
    Timing m;
    std::sort(v.begin(), v.end(), [](const Timing &a, const Timing &b) { return a.wall < b.wall; });
    m.wall = v[v.size() / 2].wall;
    std::sort(v.begin(), v.end(), [](const Timing &a, const Timing &b) { return a.cpu < b.cpu; });
    m.cpu = v[v.size() / 2].cpu;
    std::sort(v.begin(), v.end(),
              [](const Timing &a, const Timing &b) { return a.process_cpu < b.process_cpu; });
    m.process_cpu = v[v.size() / 2].process_cpu;
    return m;
}

void create_window() {
    create_drafting_window();
    flush();
}

} // namespace

int main(int argc, char **argv) {
    gtk_init(&argc, &argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    create_window();

    std::printf(
        "One draft taken, the worst of %d rounds: the longest main-loop stall (goal: < 50 ms"
        " at 20 MB), the main thread's cpu and the memory added\n",
        rounds);
    for (size_t mb : {1, 20, 100}) {
        load(make_text(mb * 1000 * 1000));
        Cost kept, bare;
        for (int r = 0; r < rounds; r++) {
            kept.keep_worst(draft_cost());
            bare.keep_worst(bare_cost());
        }
        std::printf("  %3zu MB: drafts %7.1f ms stall %7.1f ms cpu %+7.1f MB"
                    "   bare fetch and write in the main loop %7.1f ms %7.1f ms cpu %+7.1f MB"
                    "   memory drafts / bare %.3f\n",
                    mb, kept.stall, kept.cpu, kept.memory, bare.stall, bare.cpu, bare.memory,
                    kept.memory / bare.memory);
    }

    const std::string document = make_text(20 * 1000 * 1000);
    std::vector<Timing> on, off;
    size_t drafts = 0;
    for (int r = 0; r < rounds; r++) {
        // The order alternates, so that a drift in the machine's load falls on both sides.
        for (int side = 0; side < 2; side++) {
            const bool with = (r + side) % 2 == 0;
            drafting_set_attached(with);
            size_t n = 0;
            (with ? on : off).push_back(type_into(document, &n));
            if (with)
                drafts = std::max(drafts, n);
        }
    }
    drafting_set_attached(TRUE);
    const Timing a = median(on), b = median(off);
    std::printf("\nTyping %zu characters into the middle of a 20 MB document, %d rounds, medians\n",
                TYPED_CHARS, rounds);
    std::printf("  drafts off %7.3f s wall %7.3f s main-thread cpu %7.3f s process cpu\n", b.wall,
                b.cpu, b.process_cpu);
    std::printf("  drafts on  %7.3f s wall %7.3f s main-thread cpu %7.3f s process cpu"
                " (%zu drafts written during a round)\n",
                a.wall, a.cpu, a.process_cpu, drafts);
    std::printf("  ratio on / off: %.3f wall %.3f main-thread cpu %.3f process cpu"
                " (goal <= 1.05)\n",
                a.wall / b.wall, a.cpu / b.cpu, a.process_cpu / b.process_cpu);
    return 0;
}
