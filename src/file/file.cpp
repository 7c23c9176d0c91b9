#include "file/file.h"

#include "app/gptr.h"
#include "app/i18n.h"

#include <cstdio>
#include <sys/stat.h>

gint check_file_writable(const gchar *path) {
    g_return_val_if_fail(path != nullptr, 0);
    // Opening a FIFO for appending waits for a reader, and a device is no document:
    // only regular files are tried.
    struct stat st;
    if (stat(path, &st) == 0 && !S_ISREG(st.st_mode))
        return 0;
    FILE *fp = fopen(path, "a");
    if (!fp)
        return 0;
    fclose(fp);
    return 1;
}

gchar *get_file_basename(const gchar *path, gboolean decorate) {
    GCharPtr name;
    if (!path) {
        name.reset(g_strdup(_("Untitled")));
    } else {
        GCharPtr base(g_path_get_basename(path));
        name.reset(g_filename_display_name(base.get()));
    }
    if (!decorate)
        return name.release();
    if (!path || !g_file_test(path, G_FILE_TEST_EXISTS))
        return g_strconcat("(", name.get(), ")", nullptr);
    if (check_file_writable(path))
        return name.release();
    return g_strconcat("<", name.get(), ">", nullptr);
}

gchar *parse_file_uri(const gchar *uri) {
    g_return_val_if_fail(uri != nullptr, nullptr);
    if (g_str_has_prefix(uri, "file:"))
        return g_filename_from_uri(uri, nullptr, nullptr);
    if (g_path_is_absolute(uri))
        return g_strdup(uri);
    GCharPtr cwd(g_get_current_dir());
    return g_build_filename(cwd.get(), uri, nullptr);
}

gint file_open_real(GtkWidget *, DocumentInfo *) {
    return 0;
}
gint file_save_real(GtkWidget *, DocumentInfo *) {
    return -1;
}
