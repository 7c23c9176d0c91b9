// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/document.h"

#include "app/drafting.h"
#include "app/input_hold.h"
#include "file/file.h"
#include "view/cursor.h"
#include "view/first_frame.h"
#include "view/longline.h"
#include "view/undo.h"
#include "view/view.h"

#include <utility>

namespace {

// The draft's text is the user's unsaved work: modified, with no saved step to go back to.
void fill_recovered(GtkWidget *view, const DocumentText &text) {
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    const std::string &t = text.doc.text;
    longline_prepare_document(view, t.data(), t.size());
    {
        ModifiedChangedBlock block(view);
        gtk_text_buffer_set_text(buffer, t.data(), gint(t.size()));
        undo_clear_all(buffer);
        undo_forget_saved_step();
        gtk_text_buffer_set_modified(buffer, TRUE);
    }
    GtkTextIter cursor;
    gtk_text_buffer_get_iter_at_offset(buffer, &cursor, gint(CLAMP(text.cursor, 0, G_MAXINT)));
    gtk_text_buffer_place_cursor(buffer, &cursor);
}

void fill_empty(GtkWidget *view) {
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    longline_prepare_document(view, "", 0);
    ModifiedChangedBlock block(view);
    gtk_text_buffer_set_text(buffer, "", 0);
    gtk_text_buffer_set_modified(buffer, FALSE);
}

bool in_two_steps(DocumentFill how, const DocumentText &text) {
    return how == DocumentFill::READ &&
           (text.doc.text.size() >= FILE_FIRST_SCREEN_FROM || text.doc.rest_to_come);
}

void set_true(gpointer flag) {
    *static_cast<bool *>(flag) = true;
}

// The first screen of a large text is drawn before the rest goes in. Input to the window
// waits meanwhile, so that nothing acts on part of the text, and is handled after it, in the
// order it came.
void show_rest_after_first_frame(GtkWidget *view, DocumentText &text) {
    GtkWidget *window = pub->mw->window;
    input_hold_start(window);
    // Work that waits while a grab is held (the look at the file on disk) waits for the rest.
    gtk_grab_add(window);
    // The rest goes in before the work that waited for the first frame (the window's icon),
    // which then stays out of the load's peak of memory.
    bool drawn = false;
    first_frame_first(view, set_true, &drawn, nullptr);
    while (!drawn)
        gtk_main_iteration();
    gdk_flush();
    file_show_rest(view, pub->fi, text.doc);
    gtk_grab_remove(window);
    input_hold_release();
}

void fill(GtkWidget *view, DocumentInfo *fi, DocumentFill how, DocumentText &text) {
    switch (how) {
    case DocumentFill::READ:
        file_show_document(view, fi, text.doc,
                           in_two_steps(how, text) ? FileShow::FIRST_SCREEN : FileShow::FRESH);
        break;
    case DocumentFill::REREAD:
        file_show_document(view, fi, text.doc, FileShow::ONE_STEP);
        break;
    case DocumentFill::RECOVERED:
        fill_recovered(view, text);
        break;
    case DocumentFill::EMPTY:
        fill_empty(view);
        break;
    case DocumentFill::KEPT:
        break;
    }
}

} // namespace

void document_make_current(DocumentInfoPtr fi, DocumentFill how, DocumentText text) {
    g_return_if_fail(fi != nullptr);
    GtkWidget *view = pub->mw->view;
    GtkTextBuffer *buffer = pub->mw->buffer;
    const bool two_steps = in_two_steps(how, text);
    fill(view, fi.get(), how, text);
    document_info_make_current(std::move(fi));
    // A reread is one more step of the history; a recovered text has cleared it already.
    if (how != DocumentFill::REREAD && how != DocumentFill::RECOVERED)
        undo_clear_all(buffer);
    file_apply_line_break(pub->fi);
    if (!gtk_text_buffer_get_modified(buffer))
        drafting_discard();
    force_call_cb_modified_changed(view);
    if (two_steps)
        show_rest_after_first_frame(view, text);
    if (how == DocumentFill::RECOVERED)
        scroll_to_cursor(view, 0.25);
}

DocumentInfoPtr document_info_for_path(const gchar *path) {
    g_return_val_if_fail(path != nullptr, nullptr);
    DocumentInfoPtr fi(document_info_new());
    fi->path.assign(path);
    if (pub->fi->forced)
        fi->charset = pub->fi->charset;
    fi->forced = pub->fi->forced;
    return fi;
}

gint document_open(DocumentInfoPtr fi) {
    g_return_val_if_fail(fi != nullptr && fi->path != nullptr, -1);
    DocumentText text;
    if (!file_read_document(pub->mw->view, fi.get(), false, text.doc))
        return -1;
    document_make_current(std::move(fi), DocumentFill::READ, std::move(text));
    return 0;
}

gint document_reload(const gchar *charset, gint forced) {
    g_return_val_if_fail(pub->fi->path != nullptr, -1);
    DocumentInfoPtr fi(document_info_copy(pub->fi));
    if (charset) {
        fi->charset.assign(charset);
        fi->forced = forced;
    }
    DocumentText text;
    if (!file_read_document(pub->mw->view, fi.get(), !charset, text.doc))
        return -1;
    document_make_current(std::move(fi), DocumentFill::REREAD, std::move(text));
    return 0;
}
