// SPDX-License-Identifier: GPL-2.0-or-later
// The program's name on the command line and its version.
#pragma once

// The build passes the project's version, so that the program, the manual page and the
// package all state the same one.
#ifndef VELLIT_VERSION
#error "VELLIT_VERSION is set by the build"
#endif

constexpr char PROGRAM_NAME[] = "vellit";
constexpr char PROGRAM_VERSION[] = VELLIT_VERSION;
