// SPDX-License-Identifier: GPL-2.0-or-later
#include "file/selector.h"

#include "base/dialog.h"
#include "base/gptr.h"
#include "base/i18n.h"
#include "file/coding_list.h"
#include "file/lineend.h"

namespace {

struct LineEndItem {
    const char *label;
    char code;
};
constexpr LineEndItem lineend_items[] = {
    {"LF", LINEEND_LF},
    {"CR+LF", LINEEND_CR_LF},
    {"CR", LINEEND_CR},
};

// One dialog at a time; what it holds is forgotten when the next one starts.
struct SelectorState {
    SelectorMode mode = MODE_OPEN;
    gint prev_index = 0;
    gint cur_index = 0;
    gboolean menu_init = FALSE; // filling and preselecting: the change handler only counts
    GtkWidget *chooser = nullptr;
    GtkComboBox *coding_menu = nullptr;
    GtkListStore *coding_items = nullptr; // owned by the menu
    gboolean has_other = FALSE;
    GtkTreeIter other_item;
};
SelectorState sel;

// The index of the Other Codeset item in the coding menu.
gint other_index() {
    return get_charset_table()->num + sel.mode;
}

// Creates the Other Codeset item of the current dialog, or relabels it; returns its index.
gint update_other_codeset_item(const gchar *charset) {
    GCharPtr label = coding_list_other_label(charset);
    if (!sel.has_other) {
        gtk_list_store_append(sel.coding_items, &sel.other_item);
        sel.has_other = TRUE;
    }
    gtk_list_store_set(sel.coding_items, &sel.other_item, 0, label.get(), -1);
    return other_index();
}

void run_other_codeset_dialog(DocumentInfo *fi) {
    if (GCharPtr name =
            run_dialog_other_codeset(sel.chooser, fi->forced ? fi->charset.get() : nullptr)) {
        fi->charset.assign(name.get());
        fi->forced = 1;
        update_other_codeset_item(name.get());
        return;
    }
    // Back to the entry chosen before; that selection applies its character set.
    sel.cur_index = sel.prev_index;
    gtk_combo_box_set_active(sel.coding_menu, sel.prev_index);
}

void cb_select_charset(GtkComboBox *menu, DocumentInfo *fi) {
    sel.prev_index = sel.cur_index;
    sel.cur_index = gtk_combo_box_get_active(menu);
    if (sel.menu_init || sel.cur_index < 0)
        return;
    if (sel.cur_index >= other_index()) {
        run_other_codeset_dialog(fi);
        return;
    }
    fi->charset = nullptr;
    if (sel.mode != MODE_OPEN || sel.cur_index != 0)
        fi->charset = g_strdup(get_charset_table()->charset[sel.cur_index - sel.mode]);
}

void cb_select_lineend(GtkComboBox *menu, DocumentInfo *fi) {
    gint index = gtk_combo_box_get_active(menu);
    fi->lineend = index > 0 && index < gint(G_N_ELEMENTS(lineend_items)) ? lineend_items[index].code
                                                                         : LINEEND_LF;
    // A chosen line ending converts every line break, also those kept as they were.
    fi->lineend_kept = 0;
}

GtkComboBox *create_coding_menu(const DocumentInfo *fi) {
    sel.coding_items = gtk_list_store_new(1, G_TYPE_STRING);
    sel.has_other = FALSE;
    GtkTreeIter iter;
    if (sel.mode == MODE_OPEN) {
        gtk_list_store_append(sel.coding_items, &iter);
        // TRANSLATORS: First item of the character coding menu of the Open dialog: the
        // character set is guessed from the file's bytes.
        gtk_list_store_set(sel.coding_items, &iter, 0, _("Auto-Detect"), -1);
    }
    const CharsetTable *table = get_charset_table();
    for (gint i = 0; i < table->num; i++) {
        gtk_list_store_append(sel.coding_items, &iter);
        gtk_list_store_set(sel.coding_items, &iter, 0, table->label[i], -1);
    }
    update_other_codeset_item(fi->forced ? fi->charset.get() : nullptr);

    GtkWidget *menu = gtk_combo_box_new_with_model(GTK_TREE_MODEL(sel.coding_items));
    g_object_unref(sel.coding_items);
    GtkCellRenderer *cell = gtk_cell_renderer_text_new();
    gtk_cell_layout_pack_start(GTK_CELL_LAYOUT(menu), cell, TRUE);
    gtk_cell_layout_set_attributes(GTK_CELL_LAYOUT(menu), cell, "text", 0, NULL);
    return GTK_COMBO_BOX(menu);
}

// The menu index to start on; may drop the character set or relabel Other Codeset.
gint preselect_index(DocumentInfo *fi) {
    if (!fi->charset)
        return 0;
    gint k = coding_list_find(fi->charset);
    if (sel.mode == MODE_OPEN) {
        if (fi->forced)
            return k + 1;
        // A detected set is detected again for the next file.
        fi->charset = nullptr;
        return 0;
    }
    if (k == get_charset_table()->num && !fi->forced)
        update_other_codeset_item(fi->charset);
    return k;
}

void preselect_coding_menu(DocumentInfo *fi) {
    sel.prev_index = sel.cur_index = 0;
    sel.menu_init = TRUE;
    g_signal_connect(sel.coding_menu, "changed", G_CALLBACK(cb_select_charset), fi);
    gtk_combo_box_set_active(sel.coding_menu, 0);
    gtk_combo_box_set_active(sel.coding_menu, preselect_index(fi));
    sel.menu_init = FALSE;
}

GtkWidget *create_lineend_menu(DocumentInfo *fi) {
    GtkWidget *menu = gtk_combo_box_text_new();
    for (const LineEndItem &item : lineend_items)
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(menu), item.label);
    g_signal_connect(menu, "changed", G_CALLBACK(cb_select_lineend), fi);
    // Mixed line endings have no one style to show: none is selected until one is chosen.
    if (fi->lineend_kept) {
        // TRANSLATORS: Tooltip of the line-ending menu of Save As, which shows no item for a
        // file whose lines end in more than one way (LF, CR+LF, CR).
        gtk_widget_set_tooltip_text(
            menu, _("The line endings are kept as they are; choose one to convert them all"));
        return menu;
    }
    gint active = 0;
    for (gint i = 0; i < gint(G_N_ELEMENTS(lineend_items)); i++)
        if (lineend_items[i].code == fi->lineend)
            active = i;
    gtk_combo_box_set_active(GTK_COMBO_BOX(menu), active);
    return menu;
}

GtkWidget *create_extra_widget(DocumentInfo *fi) {
    GtkWidget *align = gtk_alignment_new(1.0, 0.0, 0.0, 0.0);
    GtkWidget *table = gtk_table_new(1, sel.mode == MODE_OPEN ? 2 : 3, FALSE);
    gtk_container_add(GTK_CONTAINER(align), table);
    // TRANSLATORS: Label of the character set menu below the file list of the Open and Save
    // As dialogs; the mnemonic must differ from the file chooser's own ones.
    GtkWidget *label = gtk_label_new_with_mnemonic(_("C_haracter Coding:"));
    gtk_table_attach_defaults(GTK_TABLE(table), label, 0, 1, 0, 1);
    gtk_table_set_col_spacing(GTK_TABLE(table), 0, 8);

    sel.coding_menu = create_coding_menu(fi);
    gtk_label_set_mnemonic_widget(GTK_LABEL(label), GTK_WIDGET(sel.coding_menu));
    gtk_table_attach_defaults(GTK_TABLE(table), GTK_WIDGET(sel.coding_menu), 1, 2, 0, 1);
    preselect_coding_menu(fi);
    if (sel.mode != MODE_OPEN)
        gtk_table_attach_defaults(GTK_TABLE(table), create_lineend_menu(fi), 2, 3, 0, 1);
    gtk_widget_show_all(align);
    return align;
}

GtkWidget *create_file_selector(DocumentInfo *fi) {
    const gboolean open = sel.mode == MODE_OPEN;
    GtkWidget *chooser = gtk_file_chooser_dialog_new(
        // TRANSLATORS: Titles of the file chooser.
        open ? _("Open") : _("Save As"), nullptr,
        open ? GTK_FILE_CHOOSER_ACTION_OPEN : GTK_FILE_CHOOSER_ACTION_SAVE, GTK_STOCK_CANCEL,
        GTK_RESPONSE_CANCEL, open ? GTK_STOCK_OPEN : GTK_STOCK_SAVE, GTK_RESPONSE_OK, NULL);
    gtk_dialog_set_default_response(GTK_DIALOG(chooser), GTK_RESPONSE_OK);
    sel.chooser = chooser;
    gtk_file_chooser_set_extra_widget(GTK_FILE_CHOOSER(chooser), create_extra_widget(fi));
    if (fi->path)
        gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(chooser), fi->path);
    if (pub && pub->mw)
        gtk_window_set_transient_for(GTK_WINDOW(chooser), GTK_WINDOW(pub->mw->window));
    return chooser;
}

enum class Answer { Accept, Again, Cancel };

Answer confirm_overwrite(const gchar *path) {
    GCharPtr base(g_path_get_basename(path));
    GCharPtr name(g_filename_display_name(base.get()));
    // TRANSLATORS: %s is the chosen file's name; the buttons are No, Cancel and Yes.
    switch (run_dialog_message_question(sel.chooser, _("'%s' already exists. Overwrite?"),
                                        name.get())) {
    case GTK_RESPONSE_YES:
        return Answer::Accept;
    case GTK_RESPONSE_NO:
        return Answer::Again;
    default:
        return Answer::Cancel;
    }
}

Answer judge_chosen_path(DocumentInfo *fi) {
    gchar *path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(sel.chooser));
    if (!path)
        return Answer::Again;
    fi->path = path;
    if (g_file_test(path, G_FILE_TEST_IS_DIR)) {
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(sel.chooser), path);
        return Answer::Again;
    }
    if (sel.mode != MODE_OPEN && g_file_test(path, G_FILE_TEST_EXISTS))
        return confirm_overwrite(path);
    return Answer::Accept;
}

gboolean run_file_selector(DocumentInfo *fi) {
    for (;;) {
        if (gtk_dialog_run(GTK_DIALOG(sel.chooser)) != GTK_RESPONSE_OK)
            return FALSE;
        Answer answer = judge_chosen_path(fi);
        if (answer != Answer::Again)
            return answer == Answer::Accept;
    }
}

} // namespace

DocumentInfoPtr get_fileinfo_from_selector(DocumentInfo *fi, gint mode) {
    g_return_val_if_fail(fi != nullptr && (mode == MODE_OPEN || mode == MODE_SAVE_AS), nullptr);
    sel.mode = SelectorMode(mode);
    DocumentInfoPtr copy(document_info_copy(fi));
    create_file_selector(copy.get());
    gboolean accepted = run_file_selector(copy.get());
    gtk_widget_hide(sel.chooser);
    gtk_widget_destroy(sel.chooser);
    sel.chooser = nullptr;
    sel.coding_menu = nullptr;
    sel.coding_items = nullptr;
    sel.has_other = FALSE;
    if (!accepted)
        copy.reset();
    return copy;
}
