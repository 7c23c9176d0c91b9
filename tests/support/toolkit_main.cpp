// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/toolkit_main.h"

#include "base/i18n.h"
#include "support/temp_dir.h"
#include "support/watchdog.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

namespace {

void private_folder(const char *variable, const char *pattern) {
    if (g_getenv(variable))
        return;
    g_setenv(variable, lasting_temp_dir(pattern).c_str(), TRUE);
}

} // namespace

int toolkit_test_main(int argc, char **argv, const char *localedir) {
    private_folder("XDG_CONFIG_HOME", "vellit-config-XXXXXX");
    private_folder("XDG_STATE_HOME", "vellit-state-XXXXXX");
    bindtextdomain(GETTEXT_PACKAGE, localedir);
    bind_textdomain_codeset(GETTEXT_PACKAGE, "UTF-8");
    textdomain(GETTEXT_PACKAGE);
    testing::InitGoogleTest(&argc, argv);
    // The test command runs these tests once in shuffled order, so that each test has to set
    // up what it relies on; gtest prints the seed.
    if (const gchar *seed = g_getenv("VELLIT_WIDGET_SEED")) {
        GTEST_FLAG_SET(shuffle, true);
        GTEST_FLAG_SET(random_seed, int(g_ascii_strtoll(seed, nullptr, 10)));
    }
    install_test_watchdog(120);
    gtk_init(&argc, &argv);
    g_set_application_name("Vellit");
    return RUN_ALL_TESTS();
}
