// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/state.h"

#include "file/lineend.h"

// Makes, copies, resets and frees document records as plain zeroed memory released with g_free.
// app_state_create must run before code that uses pub. A record stays with its DocumentInfoPtr
// until document_info_make_current frees the old one and takes it over; pointers to the old record
// are dead from then on.
AppState *pub = nullptr;

void app_state_create() {
    g_return_if_fail(pub == nullptr);
    pub = g_new0(AppState, 1);
    pub->fi = document_info_new();
}

DocumentInfo *document_info_new() {
    DocumentInfo *fi = g_new0(DocumentInfo, 1);
    // g_new0 zeroes the memory without running the member initialisers, so this value is set by
    // hand.
    fi->lineend = LINEEND_LF;
    return fi;
}

DocumentInfo *document_info_copy(const DocumentInfo *fi) {
    DocumentInfo *copy = g_new0(DocumentInfo, 1);
    copy->path = g_strdup(fi->path);
    copy->charset = g_strdup(fi->charset);
    copy->forced = fi->forced;
    copy->lineend = fi->lineend;
    copy->lineend_kept = fi->lineend_kept;
    copy->bom = fi->bom;
    copy->lossy = fi->lossy;
    copy->disk = fi->disk;
    return copy;
}

void document_info_free(DocumentInfo *fi) {
    if (!fi)
        return;
    g_free(fi->path);
    g_free(fi->charset);
    g_free(fi);
}

void document_info_reset(DocumentInfo *fi) {
    g_clear_pointer(&fi->path, g_free);
    g_clear_pointer(&fi->charset, g_free);
    fi->forced = 0;
    fi->lineend = LINEEND_LF;
    fi->lineend_kept = 0;
    fi->bom = 0;
    fi->lossy = 0;
    disk_state_clear(&fi->disk);
}

void DocumentInfoDeleter::operator()(DocumentInfo *fi) const {
    document_info_free(fi);
}

void document_info_make_current(DocumentInfoPtr fi) {
    g_return_if_fail(fi != nullptr);
    // Freeing pub->fi here would destroy the very record being installed.
    if (fi.get() == pub->fi) {
        fi.release(); // already owned as the current record
        return;
    }
    document_info_free(pub->fi);
    pub->fi = fi.release();
}
