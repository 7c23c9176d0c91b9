// SPDX-License-Identifier: GPL-2.0-or-later
// The ways a process ends without the user's Quit: SIGTERM, SIGHUP and SIGINT (a logout, a
// kill, Ctrl+C in the terminal) and a lost connection to the X server. The draft of a modified
// document is brought up to date before the process goes.
#pragma once

// Called once, after the toolkit has opened the display.
void endings_init();
// Acts on an ending signal that has arrived: for long work that keeps the main loop waiting.
void endings_check();
