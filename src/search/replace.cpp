// SPDX-License-Identifier: GPL-2.0-or-later
// The Find and Replace dialogs, and replacing with a question at each occurrence or at once.
#include "search/replace.h"

#include "base/dialog.h"
#include "base/i18n.h"
#include "base/toplevel.h"
#include "search/line_search.h"
#include "search/replace_all.h"
#include "search/search.h"
#include "view/hlight.h"
#include "view/indent.h"
#include "view/undo.h"
#include "view/user_action.h"

namespace {

struct ReplaceState {
    gint find_entry_length = 0; // characters in the open dialog's "Fi_nd what:" entry
};
ReplaceState dlg;

constexpr guint TABLE_SPACING = 8;

void set_ok_sensitive(GtkEditable *entry, gboolean sensitive) {
    GtkWindow *dialog = toplevel_window(GTK_WIDGET(entry));
    if (GTK_IS_DIALOG(dialog))
        gtk_dialog_set_response_sensitive(GTK_DIALOG(dialog), GTK_RESPONSE_OK, sensitive);
}

// The entry's length arrives in bytes; the count is kept in characters.
void cb_find_entry_inserted(GtkEditable *entry, const gchar *text, gint length, gint *, gpointer) {
    if (dlg.find_entry_length == 0)
        set_ok_sensitive(entry, TRUE);
    dlg.find_entry_length += g_utf8_strlen(text, length);
}

// Setting an entry's text deletes from 0 to -1, "to the end": count what is really there.
void cb_find_entry_deleted(GtkEditable *entry, gint start, gint end, gpointer) {
    const gint length = gtk_entry_get_text_length(GTK_ENTRY(entry));
    if (end < 0 || end > length)
        end = length;
    if (start < 0 || start > end)
        return;
    dlg.find_entry_length -= end - start;
    if (dlg.find_entry_length == 0)
        set_ok_sensitive(entry, FALSE);
}

GtkWidget *attach_label(GtkWidget *table, const gchar *text, guint row) {
    GtkWidget *label = gtk_label_new_with_mnemonic(text);
    gtk_misc_set_alignment(GTK_MISC(label), 0.0, 0.5);
    gtk_table_attach_defaults(GTK_TABLE(table), label, 0, 1, row, row + 1);
    return label;
}

GtkWidget *attach_entry(GtkWidget *table, const gchar *label_text, guint row, const gchar *text) {
    GtkWidget *label = attach_label(table, label_text, row);
    GtkWidget *entry = gtk_entry_new();
    gtk_table_attach_defaults(GTK_TABLE(table), entry, 1, 2, row, row + 1);
    gtk_label_set_mnemonic_widget(GTK_LABEL(label), entry);
    if (text)
        gtk_entry_set_text(GTK_ENTRY(entry), text);
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    return entry;
}

void attach_check(GtkWidget *table, const gchar *text, guint row, gint active,
                  void (*on_toggled)(GtkToggleButton *, gpointer)) {
    GtkWidget *check = gtk_check_button_new_with_mnemonic(text);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(check), active != 0);
    g_signal_connect(check, "toggled", G_CALLBACK(on_toggled), nullptr);
    gtk_table_attach_defaults(GTK_TABLE(table), check, 0, 2, row, row + 1);
}

GtkWidget *create_dialog_search(GtkWidget *view, DialogMode mode) {
    const gboolean replace = mode == DIALOG_REPLACE;
    GtkWidget *dialog = gtk_dialog_new_with_buttons(
        // TRANSLATORS: Dialog titles.
        replace ? _("Replace") : _("Find"), toplevel_window(view), GTK_DIALOG_DESTROY_WITH_PARENT,
        GTK_STOCK_CANCEL, GTK_RESPONSE_CANCEL,
        replace ? GTK_STOCK_FIND_AND_REPLACE : GTK_STOCK_FIND, GTK_RESPONSE_OK, NULL);
    gtk_dialog_set_has_separator(GTK_DIALOG(dialog), FALSE);
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    return dialog;
}

GtkWidget *create_table(GtkWidget *dialog, DialogMode mode) {
    GtkWidget *table = gtk_table_new(mode + 2, 2, FALSE);
    gtk_table_set_row_spacings(GTK_TABLE(table), TABLE_SPACING);
    gtk_table_set_col_spacings(GTK_TABLE(table), TABLE_SPACING);
    gtk_container_set_border_width(GTK_CONTAINER(table), TABLE_SPACING);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), table, FALSE,
                       FALSE, 0);
    return table;
}

// The find entry counts its characters from the start, so that setting the remembered text
// makes the OK response sensitive through the same handler.
GtkWidget *attach_find_entry(GtkWidget *dialog, GtkWidget *table) {
    // TRANSLATORS: In the Find and Replace dialogs, whose buttons are the toolkit's Cancel and
    // Find or Find and Replace: choose mnemonics that differ from theirs and each other's.
    GtkWidget *entry = attach_entry(table, _("Fi_nd what:"), 0, nullptr);
    gtk_dialog_set_response_sensitive(GTK_DIALOG(dialog), GTK_RESPONSE_OK, FALSE);
    dlg.find_entry_length = 0;
    g_signal_connect(entry, "insert-text", G_CALLBACK(cb_find_entry_inserted), nullptr);
    g_signal_connect(entry, "delete-text", G_CALLBACK(cb_find_entry_deleted), nullptr);
    if (const gchar *text = search_state().search_string.get()) {
        gtk_entry_set_text(GTK_ENTRY(entry), text);
        gtk_dialog_set_response_sensitive(GTK_DIALOG(dialog), GTK_RESPONSE_OK, TRUE);
    }
    return entry;
}

// Replaces [start, end) as a user's deletion and insertion; returns the iterator behind the
// replacement. The buffer holds no read-only text, and the interactive deletion would look
// for it up to the next tag toggle, which after the last mark is the end of the document.
GtkTextIter replace_range(GtkTextBuffer *buffer, GtkTextIter start, GtkTextIter end) {
    {
        UserAction action(buffer);
        gtk_text_buffer_delete(buffer, &start, &end);
    }
    const gchar *replacement = search_state().replace_string.get();
    if (!replacement || !*replacement)
        return start;
    const gint offset = gtk_text_iter_get_offset(&start);
    // Its line breaks are the document's own, as Return would insert them.
    const std::string text = line_search_breaks_as(replacement, indent_get_line_break());
    undo_set_sequency(TRUE); // the deletion and this insertion are undone together
    {
        UserAction action(buffer);
        gtk_text_buffer_insert(buffer, &start, text.data(), gint(text.size()));
    }
    GtkTextIter from;
    gtk_text_buffer_get_iter_at_offset(buffer, &from, offset);
    gtk_text_buffer_apply_tag_by_name(buffer, "replaced", &from, &start);
    return start;
}

// Asks about the selected occurrence: TRUE to replace it (selected again), FALSE to skip it;
// *stop is set when the user answered anything else.
gboolean ask_replace(GtkWidget *view, GtkWidget **question, gboolean *stop) {
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    if (!*question) {
        // TRANSLATORS: Asked for each occurrence found, which is selected in the text; the
        // buttons are No (skip it), Cancel (stop) and Yes.
        *question = create_dialog_message_question(view, "%s", _("Replace?"));
        // With the focus on its selectable text, the question would take the primary
        // selection, and the buffer would drop the occurrence's selection.
        gtk_widget_grab_focus(
            gtk_dialog_get_widget_for_response(GTK_DIALOG(*question), GTK_RESPONSE_YES));
    }
    GtkTextIter start, end;
    gtk_text_buffer_get_selection_bounds(buffer, &start, &end);
    const gint from = gtk_text_iter_get_offset(&start), to = gtk_text_iter_get_offset(&end);
    const gint response = gtk_dialog_run(GTK_DIALOG(*question));
    *stop = response != GTK_RESPONSE_YES && response != GTK_RESPONSE_NO;
    if (response != GTK_RESPONSE_YES)
        return FALSE;
    gtk_text_buffer_get_iter_at_offset(buffer, &start, from);
    gtk_text_buffer_get_iter_at_offset(buffer, &end, to);
    gtk_text_buffer_select_range(buffer, &start, &end);
    return TRUE;
}

void replace_asking(GtkWidget *view) {
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    highlight_all_matches(buffer, search_state().search_string.get());
    hlight_toggle_searched(buffer); // keep the marks through the loop's own edits
    GtkWidget *question = nullptr;
    gboolean stop = FALSE;
    while (!stop && document_search_real(view, SEARCH_REPLACE)) {
        if (!ask_replace(view, &question, &stop))
            continue;
        GtkTextIter start, end;
        gtk_text_buffer_get_selection_bounds(buffer, &start, &end);
        replace_range(buffer, start, end);
        undo_set_sequency(FALSE);
    }
    if (!hlight_check_searched())
        hlight_toggle_searched(buffer);
    if (question)
        gtk_widget_destroy(question);
}

void replace_at_once(GtkWidget *view) {
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    const gint count = replace_all_occurrences(buffer, view);
    if (!hlight_check_searched())
        hlight_toggle_searched(buffer);
    // TRANSLATORS: After Replace All; %d is the number of replaced occurrences (0 or more).
    run_dialog_message(view, GTK_MESSAGE_INFO,
                       ngettext("%d strings replaced", "%d strings replaced", count), count);
    undo_set_sequency(FALSE);
}

} // namespace

void document_replace_real(GtkWidget *view) {
    g_return_if_fail(GTK_IS_TEXT_VIEW(view));
    if (!search_state().search_string)
        return;
    if (search_state().replace_all)
        replace_at_once(view);
    else
        replace_asking(view);
}

gint run_dialog_search(GtkWidget *view, DialogMode mode) {
    g_return_val_if_fail(GTK_IS_TEXT_VIEW(view), GTK_RESPONSE_CANCEL);
    SearchState &st = search_state();
    GtkWidget *dialog = create_dialog_search(view, mode);
    GtkWidget *table = create_table(dialog, mode);
    GtkWidget *find_entry = attach_find_entry(dialog, table);
    GtkWidget *replace_entry = nullptr;
    if (mode == DIALOG_REPLACE)
        replace_entry = attach_entry(table, _("Re_place with:"), 1, st.replace_string.get());
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    attach_check(table, _("_Match case"), 1 + mode, st.match_case, cb_toggle_match_case);
    if (mode == DIALOG_REPLACE)
        attach_check(table, _("Replace _all at once"), 3, st.replace_all, cb_toggle_replace_all);
    gtk_widget_show_all(table);

    const gint response = run_dialog_and_destroy(dialog, [&](gint answer) {
        if (answer != GTK_RESPONSE_OK)
            return;
        st.search_string.reset(g_strdup(gtk_entry_get_text(GTK_ENTRY(find_entry))));
        if (replace_entry)
            st.replace_string.reset(g_strdup(gtk_entry_get_text(GTK_ENTRY(replace_entry))));
    });
    if (response != GTK_RESPONSE_OK || !*st.search_string)
        return response;
    if (mode == DIALOG_FIND)
        document_search_real(view, SEARCH_FIND);
    else
        document_replace_real(view);
    return response;
}
