// SPDX-License-Identifier: GPL-2.0-or-later
// Real drags under the test's X server: a GTK+ 2 drag source in a process of its own
// (VELLIT_DRAG_SOURCE) and pointer moves with xdotool.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// A point inside an X window, in that window's coordinates.
struct WindowPoint {
    std::string xid;
    int x;
    int y;
};

// Waits until a condition holds, with a time-out in milliseconds; false after it. Widget
// tests pass one that runs their main loop meanwhile.
using DragWaiter = std::function<bool(const std::function<bool()> &, int)>;

class DragSource {
  public:
    // Offers the bytes of data_file in the targets, in this order.
    DragSource(const std::string &data_file, const std::vector<std::string> &targets,
               bool copy_only = false);
    ~DragSource();
    DragSource(const DragSource &) = delete;
    DragSource &operator=(const DragSource &) = delete;

    // The source's window, once shown; empty after the time-out.
    std::string wait_window(const DragWaiter &wait);
    WindowPoint middle();
    // How many of its report lines so far read exactly line ("begin", "get UTF8_STRING"...).
    int count(const std::string &line);
    // How many times a destination asked for the data, in any target.
    int requests();
    std::string log();

  private:
    pid_t pid_ = -1;
    int out_fd_ = -1;
    std::string output_;
    std::string window_;
};

// Presses button 1 at from, moves past the drag threshold, waits for started, moves to to
// until accepted holds, and releases there. False when a wait ran out (the button is
// released anyway).
bool pointer_drag(const WindowPoint &from, const WindowPoint &to, const DragWaiter &wait,
                  const std::function<bool()> &started, const std::function<bool()> &accepted);
