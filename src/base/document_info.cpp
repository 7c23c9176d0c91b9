// SPDX-License-Identifier: GPL-2.0-or-later
#include "base/document_info.h"

// Makes and frees document records with new and delete, so that their string members are destroyed
// too; g_free must not release one.
DocumentInfo *document_info_new() {
    return new DocumentInfo();
}

DocumentInfo *document_info_copy(const DocumentInfo *fi) {
    return new DocumentInfo(*fi);
}

void document_info_free(DocumentInfo *fi) {
    delete fi;
}

// The assignment swaps the old strings into the temporary, which frees them: pointers taken from
// them before are then invalid.
void document_info_reset(DocumentInfo *fi) {
    *fi = DocumentInfo();
}

void DocumentInfoDeleter::operator()(DocumentInfo *fi) const {
    document_info_free(fi);
}
