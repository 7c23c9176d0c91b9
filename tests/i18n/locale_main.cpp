// SPDX-License-Identifier: GPL-2.0-or-later
// main() of the translation tests: the widget tests' environment, with this build's catalogues.
#include "support/toolkit_main.h"

int main(int argc, char **argv) {
    return toolkit_test_main(argc, argv, VELLIT_TEST_LOCALEDIR);
}
