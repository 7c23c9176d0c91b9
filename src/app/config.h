// SPDX-License-Identifier: GPL-2.0-or-later
// The settings file: window size, font and the three check options of the Options menu.
#pragma once

#include <glib.h>
#include <string>

struct ConfigValues {
    gint width;
    gint height;
    std::string fontname;
    gint wordwrap;
    gint linenumbers;
    gint autoindent;
};

// Fills values from the settings file when it exists and passes the version test.
void load_config_file(ConfigValues *values);
// Writes the running window's settings.
void save_config_file();

// The settings file's path (caller frees).
gchar *config_file_path();
// Fills values from the file at path as load_config_file does; a value that cannot be read
// keeps what values held. Only a regular file is read.
void config_read_file(const gchar *path, ConfigValues *values);
// The same for the file's bytes held in memory.
void config_read_bytes(const gchar *bytes, gsize len, ConfigValues *values);
