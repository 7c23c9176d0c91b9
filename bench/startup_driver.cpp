// SPDX-License-Identifier: GPL-2.0-or-later
// Start-up benchmark: time from exec to a mapped top-level window carrying the expected title,
// for vellit and for the bare GTK+ 2 program, in alternating runs under the same X server.
//   bench_startup_driver VELLIT BARE [RUNS]
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <glib.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::string window_title(Display *dpy, Window w) {
    Atom net_wm_name = XInternAtom(dpy, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char *data = nullptr;
    std::string title;
    if (XGetWindowProperty(dpy, w, net_wm_name, 0, 1024, False, utf8, &type, &format, &n, &after,
                           &data) == Success &&
        data)
        title.assign(reinterpret_cast<char *>(data), n);
    if (data)
        XFree(data);
    return title;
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

} // namespace

// Seconds from exec until a top-level window is mapped with the given title.
double time_until_titled(Display *dpy, const std::vector<std::string> &argv,
                         const std::string &want) {
    Window root = DefaultRootWindow(dpy);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, True);
    gint64 t0 = g_get_monotonic_time();
    pid_t pid = spawn(argv);
    std::vector<Window> mapped;
    double seconds = -1;
    while (seconds < 0) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        Window w = 0;
        if (ev.type == CreateNotify) {
            XSelectInput(dpy, ev.xcreatewindow.window, PropertyChangeMask);
        } else if (ev.type == MapNotify && ev.xmap.event == root) {
            mapped.push_back(ev.xmap.window);
            w = ev.xmap.window;
        } else if (ev.type == PropertyNotify) {
            w = ev.xproperty.window;
        }
        if (w && std::count(mapped.begin(), mapped.end(), w) && window_title(dpy, w) == want)
            seconds = double(g_get_monotonic_time() - t0) / 1e6;
        if (g_get_monotonic_time() - t0 > 30 * G_USEC_PER_SEC)
            break;
    }
    XSelectInput(dpy, root, NoEventMask);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return seconds;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int main(int argc, char **argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s VELLIT BARE [RUNS]\n", argv[0]);
        return 2;
    }
    int runs = argc > 3 ? atoi(argv[3]) : 15;
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        fprintf(stderr, "no display\n");
        return 1;
    }
    std::vector<double> vellit, bare, ratios;
    // one unmeasured run of each warms the caches
    time_until_titled(dpy, {argv[1]}, "(Untitled)");
    time_until_titled(dpy, {argv[2]}, "(Untitled)");
    for (int i = 0; i < runs; i++) {
        double b = time_until_titled(dpy, {argv[2]}, "(Untitled)");
        double v = time_until_titled(dpy, {argv[1]}, "(Untitled)");
        bare.push_back(b);
        vellit.push_back(v);
        ratios.push_back(v / b);
    }
    printf("start-up to a titled window, %d alternating runs\n", runs);
    printf("  vellit median %.1f ms, bare GTK+ 2 median %.1f ms\n", median(vellit) * 1e3,
           median(bare) * 1e3);
    printf("  median ratio vellit/bare: %.3f\n", median(ratios));
    XCloseDisplay(dpy);
    return 0;
}
