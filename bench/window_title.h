// SPDX-License-Identifier: GPL-2.0-or-later
// The title a window of another process shows, as the window manager reads it.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <string>

// The window's _NET_WM_NAME in UTF-8; empty when it has none.
inline std::string window_title(Display *dpy, Window w) {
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
