// SPDX-License-Identifier: GPL-2.0-or-later
#include "file/coding_list.h"

#include "base/dialog.h"
#include "base/i18n.h"
#include "base/toplevel.h"
#include "file/charset.h"

namespace {

void cb_codeset_entry_changed(GtkEntry *entry) {
    gtk_dialog_set_response_sensitive(GTK_DIALOG(toplevel_window(GTK_WIDGET(entry))),
                                      GTK_RESPONSE_OK, gtk_entry_get_text(entry)[0] != '\0');
}

GtkWidget *create_other_codeset_dialog(GtkWidget *parent, const gchar *initial,
                                       GtkWidget **entry_out) {
    // TRANSLATORS: Title of the dialog that asks for a character set by name.
    static const gchar *title = _("Other Codeset");
    GtkWidget *dialog = gtk_dialog_new_with_buttons(
        title, parent ? toplevel_window(parent) : nullptr, GTK_DIALOG_DESTROY_WITH_PARENT,
        GTK_STOCK_CANCEL, GTK_RESPONSE_CANCEL, GTK_STOCK_OK, GTK_RESPONSE_OK, NULL);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_MOUSE);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);

    GtkWidget *vbox = gtk_vbox_new(FALSE, 0);
    gtk_container_set_border_width(GTK_CONTAINER(vbox), 8);
    gtk_box_pack_start(GTK_BOX(GTK_DIALOG(dialog)->vbox), vbox, FALSE, FALSE, 0);
    // TRANSLATORS: Label of the entry for a character set's name, such as EUC-KR.
    GtkWidget *label = gtk_label_new_with_mnemonic(_("Code_set:"));
    gtk_misc_set_alignment(GTK_MISC(label), 0, 0);
    gtk_box_pack_start(GTK_BOX(vbox), label, FALSE, FALSE, 5);
    GtkWidget *entry = gtk_entry_new();
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    gtk_label_set_mnemonic_widget(GTK_LABEL(label), entry);
    gtk_box_pack_start(GTK_BOX(vbox), entry, FALSE, FALSE, 5);

    gtk_dialog_set_response_sensitive(GTK_DIALOG(dialog), GTK_RESPONSE_OK, FALSE);
    g_signal_connect_after(entry, "changed", G_CALLBACK(cb_codeset_entry_changed), nullptr);
    if (initial)
        gtk_entry_set_text(GTK_ENTRY(entry), initial);
    gtk_widget_show_all(vbox);
    *entry_out = entry;
    return dialog;
}

} // namespace

const CharsetTable *get_charset_table() {
    static CharsetTable table = [] {
        CharsetTable t = {};
        const gchar *locale_set = get_default_charset();
        t.charset[0] = g_strdup(locale_set);
        // TRANSLATORS: Item of the character coding menu: the set of the user's locale, whose
        // name %s is, such as UTF-8 or EUC-JP.
        t.label[0] = g_strdup_printf(_("Current Locale (%s)"), locale_set);
        t.charset[1] = t.label[1] = "UTF-8";
        t.num = 2;
        const gchar *const *items = get_encoding_items(get_encoding_code());
        for (gint i = 0; i < 3; i++)
            if (items[i] && items[i][0]) {
                t.charset[t.num] = t.label[t.num] = items[i];
                t.num++;
            }
        return t;
    }();
    return &table;
}

gint coding_list_find(const gchar *charset) {
    const CharsetTable *table = get_charset_table();
    for (gint i = 0; charset && i < table->num; i++)
        if (g_ascii_strcasecmp(table->charset[i], charset) == 0)
            return i;
    return table->num;
}

GCharPtr coding_list_other_label(const gchar *charset) {
    // The item's two labels are whole texts, translated once per process like the title.
    // TRANSLATORS: Last item of the character coding menu: opens the "Other Codeset" dialog.
    static const gchar *choose = _("Other Codeset...");
    // TRANSLATORS: The same item once a set was typed in; %s is its name, such as KOI8-U.
    static const gchar *chosen = _("Other Codeset (%s)");
    return GCharPtr(charset ? g_strdup_printf(chosen, charset) : g_strdup(choose));
}

GCharPtr run_dialog_other_codeset(GtkWidget *parent, const gchar *initial) {
    GtkWidget *entry = nullptr;
    GtkWidget *dialog = create_other_codeset_dialog(parent, initial, &entry);
    GCharPtr name;
    run_dialog_and_destroy(dialog, [&](gint response) {
        if (response == GTK_RESPONSE_OK)
            name.reset(g_strdup(gtk_entry_get_text(GTK_ENTRY(entry))));
    });
    if (name && charset_supported(name.get()))
        return name;
    if (name)
        // TRANSLATORS: %s is the character set's name as the user typed it.
        run_dialog_message(parent, GTK_MESSAGE_ERROR, _("'%s' is not supported"), name.get());
    return GCharPtr();
}
