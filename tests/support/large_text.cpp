// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/large_text.h"

#include "base/document_info.h"
#include "file/file.h"

namespace {

// Disconnects itself before running change, so edits that change makes to the buffer do not run it
// again.
void cb_changed_once(GtkTextBuffer *buffer, std::function<void()> *change) {
    g_signal_handlers_disconnect_by_func(buffer, gpointer(cb_changed_once), change);
    (*change)();
}

} // namespace

std::string sample_text(gsize size) {
    std::string text;
    text.reserve(size + 100);
    for (int n = 0; text.size() < size; n++)
        text += "line " + std::to_string(n) + (n % 3 ? " café " : " ") +
                std::string(gsize(n % 70), 'x') + "\n";
    // The loop overshoots size. As é takes two bytes, a cut leaves at most its first one, and
    // replacing that keeps the length.
    text.resize(size);
    // The cut may leave half a character.
    while (!g_utf8_validate(text.data(), gssize(text.size()), nullptr))
        text.back() = 'y';
    return text;
}

void prefetch_at_start(const std::string &file) {
    DocumentInfoPtr fi(document_info_new());
    fi->path.assign(file.c_str());
    file_prefetch(fi.get());
}

// Only the pointer is kept, so *change must live until the buffer's next change.
void at_next_change(GtkTextBuffer *buffer, std::function<void()> *change) {
    g_signal_connect(buffer, "changed", G_CALLBACK(cb_changed_once), change);
}
