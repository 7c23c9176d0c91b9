// SPDX-License-Identifier: GPL-2.0-or-later
// Starting further processes of the program: File -> New and the extra files of a drop.
#pragma once

#include <glib.h>

// Starts "vellit" from the executable search path with one argument (or none), its
// standard input on the null device; a failure to start is not reported.
void spawn_vellit(const gchar *argument);
// The same with one more variable in its environment, and no argument.
void spawn_vellit_with_env(const gchar *name, const gchar *value);
