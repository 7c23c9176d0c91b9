// SPDX-License-Identifier: GPL-2.0-or-later
// A program under measurement in a process of its own: started, watched until its window shows
// and its processor time stands still, and ended. The time of a step is that of the last
// change of its processor time, so the quiet wait itself is not counted.
#pragma once

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <glib.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class QuietProcess {
  public:
    explicit QuietProcess(const std::vector<std::string> &argv) {
        start_ = g_get_monotonic_time();
        pid_ = fork();
        if (pid_ == 0) {
            std::vector<char *> args;
            for (const std::string &a : argv)
                args.push_back(const_cast<char *>(a.c_str()));
            args.push_back(nullptr);
            if (!freopen("/dev/null", "r", stdin))
                _exit(126);
            execv(args[0], args.data());
            _exit(127);
        }
    }
    ~QuietProcess() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    QuietProcess(const QuietProcess &) = delete;
    QuietProcess &operator=(const QuietProcess &) = delete;

    pid_t pid() const { return pid_; }

    // Seconds from the start until the window shows and the process is quiet.
    double wait_shown() { return wait_quiet(start_, true); }
    // Seconds from since (g_get_monotonic_time) until the process is quiet again; a process
    // still busy after five minutes is given up on, with that time.
    double wait_quiet(gint64 since, bool until_shown = false) {
        constexpr gint64 QUIET_US = 400000;
        constexpr gint64 LIMIT_US = 300 * G_USEC_PER_SEC;
        bool shown = !until_shown;
        long last_ticks = -1;
        gint64 last_change = since;
        for (;;) {
            g_usleep(5000);
            const gint64 now = g_get_monotonic_time();
            const long ticks = cpu_ticks();
            if (ticks != last_ticks) {
                last_ticks = ticks;
                last_change = now;
            }
            if (!shown)
                shown = window_id() != 0;
            if (shown && now - last_change > QUIET_US)
                return double(last_change - since) / 1e6;
            if (now - since > LIMIT_US)
                return double(now - since) / 1e6;
        }
    }
    // The id of the process's shown window, or 0.
    unsigned long window_id() const {
        const std::string cmd =
            "xdotool search --onlyvisible --pid " + std::to_string(pid_) + " --name . 2>/dev/null";
        FILE *out = popen(cmd.c_str(), "r");
        unsigned long id = 0;
        if (out) {
            if (fscanf(out, "%lu", &id) != 1)
                id = 0;
            pclose(out);
        }
        return id;
    }
    // The peak resident memory, in kB.
    long vm_hwm_kb() const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(in, line);)
            if (line.rfind("VmHWM:", 0) == 0)
                return std::stol(line.substr(6));
        return -1;
    }

  private:
    // User plus system time, in clock ticks.
    long cpu_ticks() const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
        std::string line;
        std::getline(in, line);
        size_t close = line.rfind(')');
        if (close == std::string::npos)
            return -1;
        std::vector<std::string> fields;
        std::string field;
        for (size_t i = close + 2; i <= line.size(); i++) {
            if (i == line.size() || line[i] == ' ') {
                fields.push_back(field);
                field.clear();
            } else {
                field += line[i];
            }
        }
        // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
        return fields.size() > 12 ? std::stol(fields[11]) + std::stol(fields[12]) : -1;
    }

    pid_t pid_ = -1;
    gint64 start_ = 0;
};

// The middle of the values measured.
inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
