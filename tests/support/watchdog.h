// SPDX-License-Identifier: GPL-2.0-or-later
// A test that hangs prints the stacks of its process and fails, instead of waiting for
// the suite's time-out with nothing to show.
#pragma once

// Installs a listener that watches each test; a test running longer than seconds is
// reported with a backtrace (through gdb, when installed) and the process aborts.
void install_test_watchdog(int seconds);
// Gives the running test seconds in place of the usual limit (a long soak).
void watchdog_allow(int seconds);
