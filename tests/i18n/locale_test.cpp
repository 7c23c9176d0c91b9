// SPDX-License-Identifier: GPL-2.0-or-later
// The program's texts under a real locale, taken from the environment as a user's would be,
// with the catalogues of this build (bound by locale_main.cpp).
#include "app/commands.h"
#include "base/menu_items.h"
#include "support/editor_fixture.h"

#include <clocale>
#include <cstring>
#include <gdk/gdkkeysyms.h>

namespace {

struct Expected {
    const char *locale;
    const char *title;      // of an untitled document
    const char *open_label; // "/File/Open..." with its mnemonic
    guint open_key;         // that mnemonic
    const char *question;   // the save-changes question about the untitled document
    const char *credits;    // none when no catalogue translates them
    const char *comments;   // the About box's description
};

constexpr Expected expectations[] = {
    {"de_DE.UTF-8", "(Unbenannt)", "Ö_ffnen...", GDK_KEY_f, "Änderungen an »Unbenannt« speichern?",
     "Die Vellit-Entwickler", "Einfacher Texteditor auf Basis von GTK+"},
    {"ja_JP.UTF-8", "(無題)", "開く(_O)...", GDK_KEY_o, "「無題」の変更を保存しますか?",
     "Vellit 開発者", "GTK+ ベースのシンプルなテキストエディタ"},
    // A locale that the toolkit translates but vellit does not.
    {"it_IT.UTF-8", "(Untitled)", "_Open...", GDK_KEY_o, "Save changes to 'Untitled'?", nullptr,
     "GTK+ based simple text editor"},
};

const Expected *expected_for_locale() {
    const char *current = setlocale(LC_MESSAGES, nullptr);
    for (const Expected &e : expectations)
        if (current && strcmp(current, e.locale) == 0)
            return &e;
    return nullptr;
}

class LocaleTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        want = expected_for_locale();
        ASSERT_NE(want, nullptr) << "no expectations for the locale "
                                 << setlocale(LC_MESSAGES, nullptr)
                                 << "; was it generated into LOCPATH?";
    }
    const Expected *want = nullptr;
};

TEST_F(LocaleTest, TitleMenuAndQuestion) {
    EXPECT_EQ(title(), want->title);

    GtkWidget *item = menu_get_item("/File/Open...");
    ASSERT_NE(item, nullptr);
    GtkWidget *label = gtk_bin_get_child(GTK_BIN(item));
    ASSERT_TRUE(GTK_IS_LABEL(label));
    EXPECT_STREQ(gtk_label_get_label(GTK_LABEL(label)), want->open_label);
    EXPECT_EQ(gtk_label_get_mnemonic_keyval(GTK_LABEL(label)), want->open_key);

    type_text("x");
    auto seen = answer_next_dialog(GTK_RESPONSE_NO);
    send_key(GDK_KEY_w, GDK_CONTROL_MASK); // empties the document after asking
    EXPECT_TRUE(seen->seen);
    EXPECT_EQ(seen->text, want->question);
    EXPECT_EQ(text(), "");
}

TEST_F(LocaleTest, AboutBoxCredits) {
    on_help_about();
    GtkAboutDialog *about = nullptr;
    GList *toplevels = gtk_window_list_toplevels();
    for (GList *l = toplevels; l; l = l->next)
        if (GTK_IS_ABOUT_DIALOG(l->data))
            about = GTK_ABOUT_DIALOG(l->data);
    g_list_free(toplevels);
    ASSERT_NE(about, nullptr);
    if (want->credits)
        EXPECT_STREQ(gtk_about_dialog_get_translator_credits(about), want->credits);
    else
        EXPECT_EQ(gtk_about_dialog_get_translator_credits(about), nullptr);
    EXPECT_STREQ(gtk_about_dialog_get_comments(about), want->comments);
    gtk_widget_hide(GTK_WIDGET(about));
}

} // namespace
