// SPDX-License-Identifier: GPL-2.0-or-later
// What the arguments left after the options ask for.
#include "app/cmdline.h"

#include "base/gptr.h"
#include "file/filename.h"

#include <algorithm>

namespace {

// A line or column number: digits, with a sign where signed is set; held to 1..G_MAXINT, as
// a position out of range is taken to the nearest one there is.
bool parse_count(const std::string &text, bool signed_, gint *value) {
    const bool negative = signed_ && !text.empty() && text[0] == '-';
    const std::string digits = text.substr(negative ? 1 : 0);
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return g_ascii_isdigit(c); }))
        return false;
    gint64 n = 0;
    for (char c : digits)
        n = std::min<gint64>(n * 10 + (c - '0'), G_MAXINT);
    *value = negative ? 1 : gint(std::max<gint64>(n, 1));
    return true;
}

// "LINE" or "LINE:COLUMN".
bool parse_position(const std::string &text, gint *line, gint *column) {
    size_t colon = text.find(':');
    if (colon == std::string::npos)
        return parse_count(text, true, line) && ((*column = 0), true);
    return parse_count(text.substr(0, colon), true, line) &&
           parse_count(text.substr(colon + 1), true, column);
}

bool exists(const std::string &path) {
    return g_file_test(path.c_str(), G_FILE_TEST_EXISTS);
}

// Cuts ":N" off the end of path; false when it does not end so.
bool cut_number(std::string &path, gint *value) {
    size_t colon = path.rfind(':');
    return colon != std::string::npos && colon > 0 &&
           parse_count(path.substr(colon + 1), false, value) && (path.resize(colon), true);
}

// A path that names no file but whose part before ":LINE" or ":LINE:COLUMN" does.
void split_position_suffix(CommandLineFile &file) {
    if (exists(file.path))
        return;
    std::string base = file.path;
    gint last = 0, before = 0;
    if (!cut_number(base, &last))
        return;
    if (exists(base)) {
        file.path = base;
        file.line = last;
        file.column = 0;
        return;
    }
    if (cut_number(base, &before) && exists(base)) {
        file.path = base;
        file.line = before;
        file.column = last;
    }
}

void take_name(CommandLineFile &file, const std::string &arg, bool literal) {
    if (arg == "-" && !literal) {
        file.from_stdin = true;
        return;
    }
    GCharPtr path(parse_file_uri(arg.c_str()));
    if (!path) {
        file.refused = arg;
        return;
    }
    file.path = path.get();
    split_position_suffix(file);
}

} // namespace

CommandLineFile cmdline_take_file(const std::vector<std::string> &args, size_t literal_from) {
    CommandLineFile file;
    for (size_t i = 0; i < args.size(); i++) {
        const std::string &arg = args[i];
        bool literal = i >= literal_from;
        gint line = 0, column = 0;
        if (!literal && arg.size() > 1 && arg[0] == '+' &&
            parse_position(arg.substr(1), &line, &column)) {
            file.line = line;
            file.column = column;
            continue;
        }
        take_name(file, arg, literal);
        return file;
    }
    return file;
}

size_t cmdline_split_literal(std::vector<std::string> &left, const std::vector<std::string> &argv) {
    auto dashes = std::find(argv.begin() + std::min<size_t>(1, argv.size()), argv.end(), "--");
    if (dashes == argv.end())
        return left.size();
    // The parser leaves every argument after "--" alone, so they end the leftovers.
    size_t after = size_t(argv.end() - dashes - 1);
    size_t from = left.size() >= after ? left.size() - after : 0;
    if (from > 0 && left[from - 1] == "--") {
        left.erase(left.begin() + long(from - 1));
        from--;
    }
    return from;
}
