// SPDX-License-Identifier: GPL-2.0-or-later
// The test environment of every executable that runs the toolkit in-process (the widget and
// the translation tests).
#pragma once

// Gives the tests private settings and state folders (unless the environment names them),
// binds the text domain to the catalogues in localedir before the toolkit starts (GLib decides
// at its first lookup whether the default domain is translated at all), shuffles the order
// with the seed in VELLIT_WIDGET_SEED when it is set, starts the toolkit and runs the tests.
int toolkit_test_main(int argc, char **argv, const char *localedir);
