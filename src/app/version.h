// The program's name on the command line and its version.
#pragma once

constexpr char PROGRAM_NAME[] = "vellit";
constexpr char PROGRAM_VERSION[] = "0.8.18.1";
