// SPDX-License-Identifier: GPL-2.0-or-later
#include "base/state.h"

// Null until app_state_create runs, which document_info_make_current relies on.
AppState *pub = nullptr;

void app_state_create() {
    g_return_if_fail(pub == nullptr);
    pub = g_new0(AppState, 1);
    pub->fi = document_info_new();
}

void document_info_make_current(DocumentInfoPtr fi) {
    g_return_if_fail(fi != nullptr);
    // Handing back the current record must not delete it, or pub->fi would dangle.
    if (fi.get() == pub->fi) {
        fi.release(); // already owned as the current record
        return;
    }
    delete pub->fi;
    pub->fi = fi.release();
}
