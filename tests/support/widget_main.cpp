// SPDX-License-Identifier: GPL-2.0-or-later
// main() of the widget tests: the toolkit is initialised once, with private settings and state
// folders and the installed catalogues.
#include "support/toolkit_main.h"

int main(int argc, char **argv) {
    return toolkit_test_main(argc, argv, VELLIT_LOCALEDIR);
}
