// SPDX-License-Identifier: GPL-2.0-or-later
// What the arguments left after the options ask for: the file to open, standard input, and
// where the cursor goes.
#pragma once

#include <glib.h>
#include <string>
#include <vector>

struct CommandLineFile {
    std::string path;        // file-system encoding; empty for none
    bool from_stdin = false; // "-": the document comes from standard input
    gint line = 0;           // 1-based; 0 for none
    gint column = 0;         // 1-based; 0 for none
};

// The first file argument of args, those from literal_from on being names whatever they
// look like (they followed "--"). Before them "+LINE[:COLUMN]" sets the position, and a
// name "FILE:LINE[:COLUMN]" that names no file while FILE does opens FILE there.
CommandLineFile cmdline_take_file(const std::vector<std::string> &args, size_t literal_from);
// Where the arguments after the first "--" of argv begin among the parser's leftovers, with
// that "--" removed from them if the parser kept it.
size_t cmdline_split_literal(std::vector<std::string> &left, const std::vector<std::string> &argv);
