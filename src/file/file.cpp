#include "file/file.h"

#include "app/dialog.h"
#include "app/gptr.h"
#include "app/i18n.h"
#include "app/menu_items.h"
#include "app/toplevel.h"
#include "file/charset.h"
#include "file/docio.h"
#include "view/view.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace {

void show_message(GtkWidget *view, GtkMessageType type, const gchar *text) {
    run_dialog_message(GTK_WIDGET(toplevel_window(view)), type, "%s", text);
}

// Shows a message about the file at path; format holds one "%s" for its name.
void show_file_message(GtkWidget *view, GtkMessageType type, const gchar *format,
                       const gchar *path) {
    GCharPtr name(g_filename_display_name(path));
    GCharPtr text(g_strdup_printf(format, name.get()));
    show_message(view, type, text.get());
}

DocioFormat format_of(const DocumentInfo *fi) {
    DocioFormat format;
    if (fi->charset)
        format.charset = fi->charset;
    format.forced = fi->forced != 0;
    format.lineend = fi->lineend;
    return format;
}

void fill_buffer(GtkWidget *view, const std::string &text) {
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    {
        ModifiedChangedBlock block(view);
        gtk_text_buffer_set_text(buffer, text.data(), gint(text.size()));
        GtkTextIter start;
        gtk_text_buffer_get_start_iter(buffer, &start);
        gtk_text_buffer_place_cursor(buffer, &start);
        gtk_text_buffer_set_modified(buffer, FALSE);
        gtk_text_view_scroll_to_iter(GTK_TEXT_VIEW(view), &start, 0.0, FALSE, 0.0, 0.0);
    }
    menu_sensitivity_from_modified_flag(FALSE);
}

std::string buffer_text(GtkWidget *view) {
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    GCharPtr text(gtk_text_buffer_get_text(buffer, &start, &end, FALSE));
    return text.get();
}

} // namespace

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

gint file_open_real(GtkWidget *view, DocumentInfo *fi) {
    g_return_val_if_fail(GTK_IS_TEXT_VIEW(view) && fi != nullptr && fi->path != nullptr, -1);
    DocioText doc;
    DocioDisk disk;
    GErrorOut error;
    if (!docio_load(fi->path, format_of(fi), doc, disk, error.out())) {
        show_message(view, GTK_MESSAGE_ERROR, error->message);
        return -1;
    }
    fi->lineend = doc.format.lineend;
    if (!fi->charset || doc.format.charset != fi->charset) {
        g_free(fi->charset);
        fi->charset = g_strdup(doc.format.charset.c_str());
    }
    fi->forced = doc.format.forced ? 1 : 0;
    fill_buffer(view, doc.text);
    std::string().swap(doc.text);
    if (doc.cut_at_zero)
        show_file_message(view, GTK_MESSAGE_WARNING,
                          _("'%s' contains a zero byte. The text has been cut there: only what "
                            "comes before it is shown, and saving writes only what is shown."),
                          fi->path);
    return 0;
}

gint file_save_real(GtkWidget *view, DocumentInfo *fi) {
    g_return_val_if_fail(GTK_IS_TEXT_VIEW(view) && fi != nullptr && fi->path != nullptr, -1);
    // The set is kept in the record even when the save then fails.
    if (!fi->charset)
        fi->charset = g_strdup(get_default_charset());
    DocioDisk disk;
    GErrorOut error;
    // The error's domain and code, and disk.error_number, tell the cause of a failure.
    if (!docio_save(fi->path, buffer_text(view), format_of(fi), disk, error.out())) {
        show_message(view, GTK_MESSAGE_ERROR, error->message);
        return -1;
    }
    gtk_text_buffer_set_modified(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), FALSE);
    return 0;
}
