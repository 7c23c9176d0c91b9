// SPDX-License-Identifier: GPL-2.0-or-later
// Running code under a locale of its own. The encoding code and GLib's locale set are fixed
// once per process, so the code runs in a forked child with its own environment.
#pragma once

#include <functional>
#include <string>

struct ChildLocale {
    const char *lc_all;            // null: unset
    const char *lang;              // null: unset
    const char *charset = "UTF-8"; // what g_get_charset reports, through CHARSET
};

// What fn returns, run in a child process under the locale; "child failed" when the child
// does not end normally.
std::string run_in_locale(const ChildLocale &locale, const std::function<std::string()> &fn);
