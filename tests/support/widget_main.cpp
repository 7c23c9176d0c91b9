// SPDX-License-Identifier: GPL-2.0-or-later
// main() of the widget tests: the toolkit is initialised once, with private settings and state
// folders.
#include "app/gptr.h"
#include "app/i18n.h"
#include "support/watchdog.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

int main(int argc, char **argv) {
    if (!g_getenv("XDG_CONFIG_HOME")) {
        GCharPtr dir(g_dir_make_tmp("vellit-config-XXXXXX", nullptr));
        g_setenv("XDG_CONFIG_HOME", dir.get(), TRUE);
    }
    if (!g_getenv("XDG_STATE_HOME")) {
        GCharPtr dir(g_dir_make_tmp("vellit-state-XXXXXX", nullptr));
        g_setenv("XDG_STATE_HOME", dir.get(), TRUE);
    }
    bindtextdomain(GETTEXT_PACKAGE, VELLIT_LOCALEDIR);
    bind_textdomain_codeset(GETTEXT_PACKAGE, "UTF-8");
    textdomain(GETTEXT_PACKAGE);
    testing::InitGoogleTest(&argc, argv);
    // The test command runs the widget tests once in shuffled order, so that each test has
    // to set up what it relies on; gtest prints the seed.
    if (const gchar *seed = g_getenv("VELLIT_WIDGET_SEED")) {
        GTEST_FLAG_SET(shuffle, true);
        GTEST_FLAG_SET(random_seed, int(g_ascii_strtoll(seed, nullptr, 10)));
    }
    install_test_watchdog(120);
    gtk_init(&argc, &argv);
    g_set_application_name("Vellit");
    return RUN_ALL_TESTS();
}
