// SPDX-License-Identifier: GPL-2.0-or-later
// What the draft benchmarks share: the main window with drafts kept, a text of a given size
// loaded as a file is, and the draft of this process.
#pragma once

#include "app/drafting.h"
#include "app/startup.h"
#include "base/gptr.h"
#include "base/state.h"
#include "file/draft.h"
#include "view/undo.h"

#include <string>

inline std::string make_text(size_t bytes) {
    const std::string line = "The quick brown fox jumps over the lazy dog; Gr\xC3\xB6\xC3\x9F"
                             "e, na\xC3\xAFve caf\xC3\xA9 and more!\n";
    std::string text;
    text.reserve(bytes + line.size());
    while (text.size() < bytes)
        text += line;
    return text;
}

inline std::string own_draft() {
    GErrorOut error;
    return draft_file_for(statedir_folder("drafts", error.out()), statedir_own_stamp()).path();
}

// The program's window, drafts attached and the view focused, once it is on the screen.
inline void create_drafting_window() {
    app_state_create();
    startup_create_window(); // with the defaults: the settings folder is private
    drafting_init(pub->mw->buffer);
    gtk_widget_grab_focus(pub->mw->view);
    while (!gtk_widget_get_mapped(pub->mw->view))
        gtk_main_iteration();
}

// A text as a load puts it into the buffer: not recorded, not modified, the cursor at the
// start; the view lays it out from now on.
inline void load_text(const std::string &text) {
    GtkTextBuffer *buffer = pub->mw->buffer;
    gtk_text_buffer_set_text(buffer, text.data(), gint(text.size()));
    undo_clear_all(buffer);
    gtk_text_buffer_set_modified(buffer, FALSE);
    GtkTextIter start;
    gtk_text_buffer_get_start_iter(buffer, &start);
    gtk_text_buffer_place_cursor(buffer, &start);
}
