// SPDX-License-Identifier: GPL-2.0-or-later
// Start-up and open benchmark: runs vellit and the bare GTK+ 2 program in interleaved rounds
// under the same X server and measures, from exec:
//   titled  a top-level window is mapped and carries the expected title;
//   shown   the window's first frame with text in the lower half of its text area (--shown);
//   busy    the last moment the process used the CPU before it stayed idle for a while;
//   cpu     the CPU time the process used until then, all threads;
//   memory  its peak resident memory (VmHWM);
//   key     with --key-after=MS: a key sent MS ms after the first screen was shown, until its
//           glyph is on the screen (the text's first line drawn anew); the run ends there.
// Prints each round's ratios vellit / bare and, per measure, the median ratio with its range.
// --before runs a shell command ahead of every run, untimed (to put back files a run changes).
//   bench_startup_driver [--rounds=N] [--title=TITLE] [--shown] [--label=TEXT]
//                        [--before=COMMAND] [--key-after=MS] VELLIT [ARGS...] -- BARE [ARGS...]
#include "window_title.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <glib.h>
#include <map>
#include <string>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr gint64 QUIET_US = 400000;      // idle this long: the work is over
constexpr gint64 GIVE_UP_US = 120000000; // a run that shows nothing by then is a failure
constexpr gint64 POLL_US = 2000;         // how often the CPU time is looked at
constexpr int INK_PIXELS = 30;           // dark pixels that make text, not a border
constexpr unsigned INK_LEVEL = 0x80;     // each colour channel below this is ink

struct Sample {
    double titled = -1, shown = -1, busy = -1, cpu = -1, memory = -1; // ms, ms, ms, ms, MB
    double key = -1;                                                  // ms
};

struct Config {
    int rounds = 7;
    std::string title = "(Untitled)";
    bool shown = false;
    std::string label;
    std::string before;
    int key_after_ms = -1;
    std::vector<std::string> vellit, bare;
};

int ignore_x_error(Display *, XErrorEvent *) {
    return 0; // a window that went away between an event and a request
}

// Whether the lower half of the window, left of the scroll bar, holds text.
bool shows_text(Display *dpy, Window w) {
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(dpy, w, &attrs) || attrs.map_state != IsViewable)
        return false;
    const int x = 4, y = attrs.height / 2, width = attrs.width * 7 / 10,
              height = attrs.height * 4 / 10;
    XImage *image = XGetImage(dpy, w, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image)
        return false;
    int ink = 0;
    for (int row = 0; row < height && ink < INK_PIXELS; row++)
        for (int col = 0; col < width; col++) {
            const unsigned long p = XGetPixel(image, col, row);
            if ((p & 0xff) < INK_LEVEL && ((p >> 8) & 0xff) < INK_LEVEL &&
                ((p >> 16) & 0xff) < INK_LEVEL)
                ink++;
        }
    XDestroyImage(image);
    return ink >= INK_PIXELS;
}

// The top of the text area, where a key typed at the start of the text shows: the first lines
// from a little right of the cursor, whose blinking stays out of it.
XImage *text_top(Display *dpy, Window w) {
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(dpy, w, &attrs) || attrs.map_state != IsViewable)
        return nullptr;
    return XGetImage(dpy, w, 12, 0, unsigned(attrs.width * 6 / 10), unsigned(attrs.height / 4),
                     AllPlanes, ZPixmap);
}

bool same_image(XImage *a, XImage *b) {
    if (!a || !b || a->width != b->width || a->height != b->height)
        return false;
    for (int row = 0; row < a->height; row++)
        for (int col = 0; col < a->width; col++)
            if (XGetPixel(a, col, row) != XGetPixel(b, col, row))
                return false;
    return true;
}

// A key press and release of the letter W, typed through the X server's test extension
// (xdotool) into the window, which is given the focus first; returns once it is sent.
void send_key(Display *dpy, Window w) {
    XSetInputFocus(dpy, w, RevertToParent, CurrentTime);
    XSync(dpy, False);
    const pid_t pid = fork();
    if (pid == 0) {
        execlp("xdotool", "xdotool", "key", "W", static_cast<char *>(nullptr));
        _exit(127);
    }
    waitpid(pid, nullptr, 0);
}

// CPU time of every thread seen so far, from the scheduler's nanosecond counts.
class CpuClock {
  public:
    explicit CpuClock(pid_t pid) : dir_("/proc/" + std::to_string(pid) + "/task") {}
    gint64 ns() {
        if (DIR *d = opendir(dir_.c_str())) {
            while (dirent *e = readdir(d)) {
                if (e->d_name[0] == '.')
                    continue;
                std::ifstream in(dir_ + "/" + e->d_name + "/schedstat");
                gint64 run = 0;
                if (in >> run)
                    threads_[e->d_name] = run;
            }
            closedir(d);
        }
        gint64 sum = 0;
        for (const auto &thread : threads_)
            sum += thread.second;
        return sum;
    }

  private:
    std::string dir_;
    std::map<std::string, gint64> threads_;
};

long vm_hwm_kb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

pid_t spawn(const std::vector<std::string> &argv) {
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

double ms_since(gint64 t0, gint64 t) {
    return double(t - t0) / 1e3;
}

class Run {
  public:
    Run(Display *dpy, const Config &config) : dpy_(dpy), config_(config) {
        int error_base = 0;
        XDamageQueryExtension(dpy, &damage_event_, &error_base);
    }

    Sample measure(const std::vector<std::string> &argv) {
        if (!config_.before.empty() && system(config_.before.c_str()) != 0)
            fprintf(stderr, "failed: %s\n", config_.before.c_str());
        Window root = DefaultRootWindow(dpy_);
        XSelectInput(dpy_, root, SubstructureNotifyMask);
        XSync(dpy_, True);
        t0_ = g_get_monotonic_time();
        pid_t pid = spawn(argv);
        CpuClock clock(pid);
        gint64 last_cpu = -1, last_change = t0_;
        Sample s;
        for (;;) {
            wait_for_x(POLL_US);
            const gint64 now = g_get_monotonic_time();
            handle_events(s);
            const gint64 cpu = clock.ns();
            if (cpu != last_cpu) {
                last_cpu = cpu;
                last_change = now;
            }
            const bool done = s.titled >= 0 && (!config_.shown || s.shown >= 0);
            if (config_.key_after_ms >= 0 && done && watch_key(s, now))
                break;
            if ((done && now - last_change > QUIET_US) || now - t0_ > GIVE_UP_US)
                break;
        }
        s.busy = ms_since(t0_, last_change);
        s.cpu = double(last_cpu) / 1e6;
        s.memory = double(vm_hwm_kb(pid)) / 1024;
        if (before_key_)
            XDestroyImage(before_key_);
        before_key_ = nullptr;
        key_sent_ = 0;
        XSelectInput(dpy_, root, NoEventMask);
        for (Damage d : damages_)
            XDamageDestroy(dpy_, d);
        damages_.clear();
        mapped_.clear();
        titled_ = 0;
        XSync(dpy_, True);
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return s;
    }

  private:
    // Sends the key once its time has come, then looks for its glyph; true once seen.
    bool watch_key(Sample &s, gint64 now) {
        if (!key_sent_) {
            if (now - t0_ < gint64((s.shown + config_.key_after_ms) * 1000))
                return false;
            before_key_ = text_top(dpy_, titled_);
            // From the start of the typing program, a few milliseconds on both sides.
            key_sent_ = g_get_monotonic_time();
            send_key(dpy_, titled_);
            return false;
        }
        XImage *after = text_top(dpy_, titled_);
        const bool changed = after && before_key_ && !same_image(after, before_key_);
        if (after)
            XDestroyImage(after);
        if (changed)
            s.key = ms_since(key_sent_, g_get_monotonic_time());
        return changed;
    }

    void wait_for_x(gint64 us) {
        if (XPending(dpy_))
            return;
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(ConnectionNumber(dpy_), &fds);
        timeval tv = {0, suseconds_t(us)};
        select(ConnectionNumber(dpy_) + 1, &fds, nullptr, nullptr, &tv);
    }

    bool is_mapped(Window w) const {
        return std::find(mapped_.begin(), mapped_.end(), w) != mapped_.end();
    }

    void handle_events(Sample &s) {
        while (XPending(dpy_)) {
            XEvent ev;
            XNextEvent(dpy_, &ev);
            const gint64 at = g_get_monotonic_time();
            Window w = 0;
            if (ev.type == CreateNotify) {
                XSelectInput(dpy_, ev.xcreatewindow.window, PropertyChangeMask);
                damages_.push_back(
                    XDamageCreate(dpy_, ev.xcreatewindow.window, XDamageReportNonEmpty));
            } else if (ev.type == MapNotify && ev.xmap.event == DefaultRootWindow(dpy_)) {
                mapped_.push_back(ev.xmap.window);
                w = ev.xmap.window;
            } else if (ev.type == PropertyNotify) {
                w = ev.xproperty.window;
            } else if (ev.type == damage_event_ + XDamageNotify) {
                const auto *damage = reinterpret_cast<XDamageNotifyEvent *>(&ev);
                XDamageSubtract(dpy_, damage->damage, None, None);
                if (config_.shown && s.shown < 0 && is_mapped(damage->drawable) &&
                    shows_text(dpy_, damage->drawable))
                    s.shown = ms_since(t0_, at);
            }
            if (w && s.titled < 0 && is_mapped(w) && window_title(dpy_, w) == config_.title) {
                s.titled = ms_since(t0_, at);
                titled_ = w;
            }
        }
    }

    Display *dpy_;
    const Config &config_;
    int damage_event_ = 0;
    gint64 t0_ = 0;
    std::vector<Window> mapped_;
    std::vector<Damage> damages_;
    Window titled_ = 0;
    XImage *before_key_ = nullptr;
    gint64 key_sent_ = 0;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Measure {
    const char *name;
    const char *unit;
    double Sample::*field;
};

constexpr Measure MEASURES[] = {
    {"titled", "ms", &Sample::titled}, {"shown", "ms", &Sample::shown},
    {"busy", "ms", &Sample::busy},     {"cpu", "ms", &Sample::cpu},
    {"memory", "MB", &Sample::memory}, {"key", "ms", &Sample::key},
};

void report(const Config &config, const std::vector<Sample> &v, const std::vector<Sample> &b) {
    std::printf("%s, %d interleaved rounds: vellit / bare GTK+ 2\n", config.label.c_str(),
                config.rounds);
    for (const Measure &m : MEASURES) {
        // A run that ends at its key is not over: what it has used by then tells nothing.
        if (config.key_after_ms >= 0 &&
            (m.field == &Sample::busy || m.field == &Sample::cpu || m.field == &Sample::memory))
            continue;
        std::vector<double> ratios, vs, bs;
        for (size_t i = 0; i < v.size(); i++) {
            const double a = v[i].*m.field, c = b[i].*m.field;
            if (a < 0 || c <= 0)
                continue;
            ratios.push_back(a / c);
            vs.push_back(a);
            bs.push_back(c);
        }
        if (ratios.empty())
            continue;
        const auto range = std::minmax_element(ratios.begin(), ratios.end());
        std::printf("  %-7s vellit %8.1f %s, bare %8.1f %s; ratio median %.3f (%.3f-%.3f)\n",
                    m.name, median(vs), m.unit, median(bs), m.unit, median(ratios), *range.first,
                    *range.second);
    }
}

bool parse(int argc, char **argv, Config &config) {
    int i = 1;
    for (; i < argc && strncmp(argv[i], "--", 2) == 0 && argv[i][2]; i++) {
        const std::string arg = argv[i];
        if (arg.rfind("--rounds=", 0) == 0)
            config.rounds = std::max(1, atoi(arg.c_str() + 9));
        else if (arg.rfind("--title=", 0) == 0)
            config.title = arg.substr(8);
        else if (arg.rfind("--label=", 0) == 0)
            config.label = arg.substr(8);
        else if (arg.rfind("--before=", 0) == 0)
            config.before = arg.substr(9);
        else if (arg.rfind("--key-after=", 0) == 0)
            config.key_after_ms = std::max(0, atoi(arg.c_str() + 12));
        else if (arg == "--shown")
            config.shown = true;
        else
            return false;
    }
    std::vector<std::string> *into = &config.vellit;
    for (; i < argc; i++) {
        if (strcmp(argv[i], "--") == 0 && into == &config.vellit)
            into = &config.bare;
        else
            into->push_back(argv[i]);
    }
    if (config.label.empty())
        config.label = config.title;
    return !config.vellit.empty() && !config.bare.empty();
}

} // namespace

int main(int argc, char **argv) {
    Config config;
    if (!parse(argc, argv, config)) {
        fprintf(stderr,
                "usage: %s [--rounds=N] [--title=TITLE] [--shown] [--label=TEXT] "
                "[--before=COMMAND] [--key-after=MS] VELLIT [ARGS...] -- BARE [ARGS...]\n",
                argv[0]);
        return 2;
    }
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        fprintf(stderr, "no display\n");
        return 1;
    }
    XSetErrorHandler(ignore_x_error);
    Run run(dpy, config);
    // One unmeasured run of each warms the caches.
    run.measure(config.vellit);
    run.measure(config.bare);
    std::vector<Sample> v, b;
    for (int i = 0; i < config.rounds; i++) {
        // The order alternates, so that neither side always runs on a warmer machine.
        if (i % 2 == 0) {
            b.push_back(run.measure(config.bare));
            v.push_back(run.measure(config.vellit));
        } else {
            v.push_back(run.measure(config.vellit));
            b.push_back(run.measure(config.bare));
        }
        std::fprintf(stderr,
                     "round %d: titled %.1f/%.1f shown %.1f/%.1f busy %.1f/%.1f key %.1f/%.1f ms\n",
                     i + 1, v.back().titled, b.back().titled, v.back().shown, b.back().shown,
                     v.back().busy, b.back().busy, v.back().key, b.back().key);
    }
    report(config, v, b);
    XCloseDisplay(dpy);
    return 0;
}
