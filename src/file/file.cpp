#include "file/file.h"

#include "app/dialog.h"
#include "app/gptr.h"
#include "app/i18n.h"
#include "app/menu_items.h"
#include "file/charset.h"
#include "file/lineend.h"
#include "file/safewrite.h"
#include "view/view.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

// Blocks the buffer's modified-changed handler for the life of the guard.
struct ModifiedHandlerBlock {
    GtkWidget *view;
    explicit ModifiedHandlerBlock(GtkWidget *v) : view(v) { force_block_cb_modified_changed(v); }
    ~ModifiedHandlerBlock() { force_unblock_cb_modified_changed(view); }
    ModifiedHandlerBlock(const ModifiedHandlerBlock &) = delete;
    ModifiedHandlerBlock &operator=(const ModifiedHandlerBlock &) = delete;
};

void show_message(GtkWidget *view, GtkMessageType type, const gchar *text) {
    run_dialog_message(gtk_widget_get_toplevel(view), type, "%s", text);
}

// Shows a message about the file at path; format holds one "%s" for its name.
void show_file_message(GtkWidget *view, GtkMessageType type, const gchar *format,
                       const gchar *path) {
    GCharPtr name(g_filename_display_name(path));
    GCharPtr text(g_strdup_printf(format, name.get()));
    show_message(view, type, text.get());
}

struct RawFile {
    GCharPtr bytes;
    gsize len = 0;
};

bool too_large(gsize len) {
    return len >= gsize(G_MAXINT);
}

// False after telling the user why the file cannot be read. A missing file reads as empty.
bool read_raw_file(GtkWidget *view, const gchar *path, RawFile &raw) {
    // A FIFO would block the read until a writer comes, a device may never end.
    struct stat st;
    bool exists = stat(path, &st) == 0;
    if (exists && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        show_file_message(view, GTK_MESSAGE_ERROR,
                          _("'%s' is not a regular file and cannot be opened as a document"), path);
        return false;
    }
    if (exists && S_ISREG(st.st_mode) && too_large(gsize(st.st_size))) {
        show_file_message(view, GTK_MESSAGE_ERROR, _("'%s' is too large to be edited"), path);
        return false;
    }
    gchar *bytes = nullptr;
    GErrorOut error;
    if (g_file_get_contents(path, &bytes, &raw.len, error.out())) {
        raw.bytes.reset(bytes);
        return true;
    }
    if (g_file_test(path, G_FILE_TEST_EXISTS)) {
        show_message(view, GTK_MESSAGE_ERROR, error->message);
        return false;
    }
    raw.bytes.reset(g_strdup(""));
    raw.len = 0;
    return true;
}

bool names_utf8(const gchar *charset) {
    return g_ascii_strcasecmp(charset, "UTF-8") == 0 || g_ascii_strcasecmp(charset, "UTF8") == 0;
}

// The text in UTF-8 up to the first zero byte, and the set it was read in.
struct Decoded {
    GCharPtr text;
    gsize len = 0;
    const gchar *charset = nullptr;
    bool fell_back = false;
};

// Releases the raw bytes; valid UTF-8 read as UTF-8 is taken as it is, without a copy.
bool decode_raw_file(RawFile &raw, const gchar *charset, Decoded &out) {
    out.charset = charset;
    if (raw.len == 0 || (names_utf8(charset) && charset_utf8_valid(raw.bytes.get()))) {
        out.len = strlen(raw.bytes.get());
        out.text = std::move(raw.bytes);
        return true;
    }
    out.text.reset(g_convert(raw.bytes.get(), -1, "UTF-8", charset, nullptr, &out.len, nullptr));
    if (!out.text) {
        out.text.reset(
            g_convert(raw.bytes.get(), -1, "UTF-8", "ISO-8859-1", nullptr, &out.len, nullptr));
        out.charset = "ISO-8859-1";
        out.fell_back = true;
    }
    raw.bytes.reset();
    return out.text != nullptr;
}

void fill_buffer(GtkWidget *view, const Decoded &doc) {
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    {
        ModifiedHandlerBlock block(view);
        gtk_text_buffer_set_text(buffer, doc.text.get(), gint(doc.len));
        GtkTextIter start;
        gtk_text_buffer_get_start_iter(buffer, &start);
        gtk_text_buffer_place_cursor(buffer, &start);
        gtk_text_buffer_set_modified(buffer, FALSE);
        gtk_text_view_scroll_to_iter(GTK_TEXT_VIEW(view), &start, 0.0, FALSE, 0.0, 0.0);
    }
    menu_sensitivity_from_modified_flag(FALSE);
}

// The buffer's text in the document's line endings; null only for bad input.
GCharPtr buffer_text_for_saving(GtkWidget *view, const DocumentInfo *fi) {
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gchar *text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
    if (fi->lineend == LINEEND_CR || fi->lineend == LINEEND_CR_LF)
        convert_line_ending(&text, fi->lineend);
    return GCharPtr(text);
}

// The text in the document's set, or null after telling the user why it cannot be.
GCharPtr encode_for_saving(GtkWidget *view, GCharPtr text, const gchar *charset, gsize *len) {
    if (names_utf8(charset)) {
        *len = strlen(text.get());
        return text;
    }
    GErrorOut error;
    GCharPtr bytes(g_convert(text.get(), -1, charset, "UTF-8", nullptr, len, error.out()));
    if (bytes)
        return bytes;
    if (g_error_matches(error.get(), G_CONVERT_ERROR, G_CONVERT_ERROR_ILLEGAL_SEQUENCE)) {
        GCharPtr msg(g_strdup_printf(_("Can't convert codeset to '%s'"), charset));
        show_message(view, GTK_MESSAGE_ERROR, msg.get());
    } else {
        show_message(view, GTK_MESSAGE_ERROR, error->message);
    }
    return nullptr;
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
    RawFile raw;
    if (!read_raw_file(view, fi->path, raw))
        return -1;
    // The text ends at the first zero byte; what follows is not shown and not saved.
    bool cut = strlen(raw.bytes.get()) < raw.len;
    gint lineend = detect_line_ending(raw.bytes.get());
    if (lineend != LINEEND_LF)
        convert_line_ending_to_lf(raw.bytes.get());

    const gchar *charset = fi->charset;
    if (!charset)
        charset = detect_charset(raw.bytes.get());
    if (!charset)
        charset = get_default_charset();
    Decoded doc;
    if (!decode_raw_file(raw, charset, doc) || too_large(doc.len)) {
        show_file_message(view, GTK_MESSAGE_ERROR, _("'%s' is too large to be edited"), fi->path);
        return -1;
    }

    fi->lineend = char(lineend);
    if (!fi->charset || doc.fell_back) {
        gchar *used = g_strdup(doc.charset);
        g_free(fi->charset);
        fi->charset = used;
        fi->forced = 0;
    }
    fill_buffer(view, doc);
    doc.text.reset();
    if (cut)
        show_file_message(view, GTK_MESSAGE_WARNING,
                          _("'%s' contains a zero byte. The text has been cut there: only what "
                            "comes before it is shown, and saving writes only what is shown."),
                          fi->path);
    return 0;
}

gint file_save_real(GtkWidget *view, DocumentInfo *fi) {
    g_return_val_if_fail(GTK_IS_TEXT_VIEW(view) && fi != nullptr && fi->path != nullptr, -1);
    GCharPtr text = buffer_text_for_saving(view, fi);
    if (!fi->charset)
        fi->charset = g_strdup(get_default_charset());
    gsize len = 0;
    GCharPtr bytes = encode_for_saving(view, std::move(text), fi->charset, &len);
    if (!bytes)
        return -1;
    switch (safewrite_file(fi->path, bytes.get(), len)) {
    case SAFEWRITE_OPEN_FAILED:
        show_message(view, GTK_MESSAGE_ERROR, _("Can't open file to write"));
        return -1;
    case SAFEWRITE_WRITE_FAILED:
        show_message(view, GTK_MESSAGE_ERROR, _("Can't write file"));
        return -1;
    case SAFEWRITE_OK:
        break;
    }
    gtk_text_buffer_set_modified(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), FALSE);
    return 0;
}
