// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/config.h"

#include "base/gptr.h"
#include "base/menu_items.h"
#include "base/state.h"
#include "base/version.h"
#include "file/safewrite.h"
#include "view/font.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char CONFIG_DIR[] = "vellit";
constexpr char CONFIG_FILE[] = "vellitrc";
constexpr gsize LINE_LIMIT = 8191;

gchar *config_dir_path() {
    return g_build_filename(g_get_user_config_dir(), CONFIG_DIR, nullptr);
}

// One line without its line feed. A line past the limit is no value this program wrote:
// it is read to its end, so that the next read starts on the next line, and marked unusable.
struct Line {
    GStringPtr text{g_string_new(nullptr)};
    gboolean usable = TRUE;
};

// False at the end of the file.
gboolean read_line(FILE *fp, Line *line) {
    int c;
    gboolean any = FALSE;
    while ((c = getc(fp)) != EOF && c != '\n') {
        any = TRUE;
        if (line->text->len < LINE_LIMIT)
            g_string_append_c(line->text.get(), char(c));
        else
            line->usable = FALSE;
    }
    return any || c == '\n';
}

// A decimal number after optional white space; what follows the digits is ignored.
gboolean parse_int(const gchar *text, gint *value) {
    errno = 0;
    gchar *end = nullptr;
    gint64 v = g_ascii_strtoll(text, &end, 10);
    if (end == text || errno != 0 || v < G_MININT32 || v > G_MAXINT32)
        return FALSE;
    *value = gint(v);
    return TRUE;
}

gboolean version_accepted(const gchar *line) {
    GStrvPtr parts(g_strsplit(line, ".", 3));
    if (g_strv_length(parts.get()) < 3)
        return FALSE;
    gint minor = 0, micro = 0;
    return parse_int(parts.get()[1], &minor) && parse_int(parts.get()[2], &micro) && minor > 7 &&
           micro >= 0;
}

// The next line as a number into value, unless it is missing or cannot be read.
gboolean read_int(FILE *fp, gint *value, gboolean positive) {
    Line line;
    if (!read_line(fp, &line))
        return FALSE;
    gint v = 0;
    if (line.usable && parse_int(line.text->str, &v) && (!positive || v > 0))
        *value = v;
    return TRUE;
}

gboolean read_font_name(FILE *fp, std::string *fontname) {
    Line line;
    if (!read_line(fp, &line))
        return FALSE;
    const gchar *name = g_strchomp(line.text->str);
    if (line.usable && name[0] && g_utf8_validate(name, -1, nullptr))
        *fontname = name;
    return TRUE;
}

void read_values(FILE *fp, ConfigValues *values) {
    // Each read stops the chain at the end of the file, keeping what is left as it was.
    (void)(read_int(fp, &values->width, TRUE) && read_int(fp, &values->height, TRUE) &&
           read_font_name(fp, &values->fontname) && read_int(fp, &values->wordwrap, FALSE) &&
           read_int(fp, &values->linenumbers, FALSE) && read_int(fp, &values->autoindent, FALSE));
}

gchar *config_text() {
    gint width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(pub->mw->window), &width, &height);
    GCharPtr fontname(get_font_name_from_widget(pub->mw->view));
    return g_strdup_printf("%s\n%d\n%d\n%s\n%d\n%d\n%d\n", PROGRAM_VERSION, width, height,
                           fontname.get(), menu_check_item_get_active("/Options/Word Wrap"),
                           menu_check_item_get_active("/Options/Line Numbers"),
                           menu_check_item_get_active("/Options/Auto Indent"));
}

// The new text replaces the file only when all of it was written, so a full disk leaves the
// previous settings whole. A symbolic link stays a link: its target is written. A read-only
// file, a FIFO or a device is left alone.
gboolean write_config(const gchar *path, const gchar *text) {
    return safewrite_file(path, text, strlen(text)) == SAFEWRITE_OK;
}

void read_stream(FILE *fp, ConfigValues *values) {
    Line first;
    if (read_line(fp, &first) && first.usable && version_accepted(first.text->str))
        read_values(fp, values);
}

// The file open for reading when it is a regular file (through any symbolic link), else null.
// Opening without blocking and checking the opened file leaves no gap for a swap.
FILE *open_regular_file(const gchar *path) {
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    FILE *fp = fdopen(fd, "rb");
    if (!fp)
        close(fd);
    return fp;
}

} // namespace

gchar *config_file_path() {
    return g_build_filename(g_get_user_config_dir(), CONFIG_DIR, CONFIG_FILE, nullptr);
}

void config_read_file(const gchar *path, ConfigValues *values) {
    g_return_if_fail(path != nullptr && values != nullptr);
    // A FIFO would block start-up until a writer comes, a device may never end.
    FILE *fp = open_regular_file(path);
    if (!fp)
        return;
    read_stream(fp, values);
    fclose(fp);
}

void config_read_bytes(const gchar *bytes, gsize len, ConfigValues *values) {
    g_return_if_fail(values != nullptr && (bytes != nullptr || len == 0));
    if (len == 0)
        return;
    // Opened for reading only, so the buffer is never written.
    FILE *fp = fmemopen(const_cast<gchar *>(bytes), len, "rb");
    if (!fp)
        return;
    read_stream(fp, values);
    fclose(fp);
}

void load_config_file(ConfigValues *values) {
    g_return_if_fail(values != nullptr);
    GCharPtr path(config_file_path());
    config_read_file(path.get(), values);
}

void save_config_file() {
    g_return_if_fail(pub != nullptr && pub->mw != nullptr);
    GCharPtr text(config_text());
    GCharPtr dir(config_dir_path());
    if (!g_file_test(dir.get(), G_FILE_TEST_IS_DIR))
        g_mkdir_with_parents(dir.get(), 0700);
    GCharPtr path(config_file_path());
    if (!write_config(path.get(), text.get()))
        g_print("%s: can't save config file - %s\n", PROGRAM_NAME, path.get());
}
