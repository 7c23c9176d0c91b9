// SPDX-License-Identifier: GPL-2.0-or-later
// What a fuzz target asserts of the code it drives: a property that does not hold ends the
// run, and libFuzzer keeps the input that broke it.
#pragma once

#include <cstdlib>

inline void check(bool ok) {
    if (!ok)
        abort();
}
