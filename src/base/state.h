// SPDX-License-Identifier: GPL-2.0-or-later
// The program-wide record: the current document and the main window's widgets.
#pragma once

#include "base/document_info.h"

#include <gtk/gtk.h>
#include <memory>

struct EditorWindow {
    GtkWidget *window;
    GtkWidget *view;
    GtkTextBuffer *buffer;
};

struct AppState {
    DocumentInfo *fi;
    EditorWindow *mw;
};

extern AppState *pub;

// Creates pub for the program, the widget tests and the benchmarks: a document with the
// start-up values, no window yet.
void app_state_create();

// Replaces pub->fi by fi, releasing the old record.
void document_info_make_current(DocumentInfoPtr fi);
