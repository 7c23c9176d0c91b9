// SPDX-License-Identifier: GPL-2.0-or-later
// main() of the translation tests: the text domain is bound to this build's catalogues before
// the toolkit starts, as the program binds its own before it parses the command line (GLib
// decides at its first lookup whether the default domain is translated at all).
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
    bindtextdomain(GETTEXT_PACKAGE, VELLIT_TEST_LOCALEDIR);
    bind_textdomain_codeset(GETTEXT_PACKAGE, "UTF-8");
    textdomain(GETTEXT_PACKAGE);
    testing::InitGoogleTest(&argc, argv);
    install_test_watchdog(120);
    gtk_init(&argc, &argv);
    g_set_application_name("Vellit");
    return RUN_ALL_TESTS();
}
