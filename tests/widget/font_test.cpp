// SPDX-License-Identifier: GPL-2.0-or-later
// The font dialog: preselection, Cancel, a new font and the tab stops that follow it.
#include "app/config.h"
#include "app/option_commands.h"
#include "base/gptr.h"
#include "base/version.h"
#include "support/editor_fixture.h"
#include "support/files.h"
#include "view/font.h"

#include <vector>

namespace {

class FontTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        set_text_font_by_name(view(), "Monospace 12");
    }

    static std::string view_font() {
        GCharPtr name(get_font_name_from_widget(pub->mw->view));
        return name.get();
    }

    // Runs the Font command; the dialog shows the font it preselects in *shown, and is
    // answered with response after choosing choose (when given).
    static std::shared_ptr<SeenDialog> run_font_command(gint response, std::string *shown,
                                                        const char *choose = nullptr) {
        auto seen = answer_next_dialog(response, [=](GtkDialog *d) {
            GtkFontSelectionDialog *fsd = GTK_FONT_SELECTION_DIALOG(d);
            GCharPtr name(gtk_font_selection_dialog_get_font_name(fsd));
            *shown = name ? name.get() : "";
            if (choose)
                gtk_font_selection_dialog_set_font_name(fsd, choose);
        });
        on_option_font();
        return seen;
    }

    // The first tab stop of the view in pixels; 0 without tab stops.
    static gint first_tab_stop() {
        PangoTabArray *tabs = gtk_text_view_get_tabs(GTK_TEXT_VIEW(pub->mw->view));
        if (!tabs)
            return 0;
        gint pos = 0;
        pango_tab_array_get_tab(tabs, 0, nullptr, &pos);
        if (!pango_tab_array_get_positions_in_pixels(tabs))
            pos = PANGO_PIXELS(pos);
        pango_tab_array_free(tabs);
        return pos;
    }
};

TEST_F(FontTest, NameIsReadBackAsSet) {
    set_text_font_by_name(view(), "DejaVu Sans Bold 9\n"); // as read from the settings file
    EXPECT_EQ(view_font(), "DejaVu Sans Bold 9");
}

TEST_F(FontTest, CancelChangesNothing) {
    const gint tab_before = first_tab_stop();
    std::string shown;
    auto seen = run_font_command(GTK_RESPONSE_CANCEL, &shown, "Serif 30");
    EXPECT_EQ(seen->title, "Font");
    EXPECT_EQ(shown, "Monospace 12");
    EXPECT_EQ(view_font(), "Monospace 12");
    EXPECT_EQ(first_tab_stop(), tab_before);
}

TEST_F(FontTest, ChosenFontIsAppliedAndPreselectedNextTime) {
    std::string shown;
    run_font_command(GTK_RESPONSE_OK, &shown, "Serif Bold 20");
    EXPECT_EQ(view_font(), "Serif Bold 20");
    run_font_command(GTK_RESPONSE_CANCEL, &shown);
    EXPECT_EQ(shown, "Serif Bold 20");
}

TEST_F(FontTest, ChosenFontGoesIntoTheSettingsFile) {
    std::string shown;
    run_font_command(GTK_RESPONSE_OK, &shown, "Serif Bold 20");
    GCharPtr path(config_file_path());
    GCharPtr dir(g_path_get_dirname(path.get()));
    g_mkdir_with_parents(dir.get(), 0700);
    // A longer file from before is replaced whole.
    write_file(path.get(), std::string(PROGRAM_VERSION) +
                               "\n1\n1\nSome Very Long Font Name 99\n1\n1\n1\n-\n-\n");
    save_config_file();
    gint width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(window()), &width, &height);
    EXPECT_EQ(file_bytes(path.get()), std::string(PROGRAM_VERSION) + "\n" + std::to_string(width) +
                                          "\n" + std::to_string(height) +
                                          "\nSerif Bold 20\n0\n0\n0\n");
    // Nothing is left beside it.
    GDir *d = g_dir_open(dir.get(), 0, nullptr);
    ASSERT_NE(d, nullptr);
    std::vector<std::string> names;
    while (const gchar *name = g_dir_read_name(d))
        names.push_back(name);
    g_dir_close(d);
    EXPECT_EQ(names, std::vector<std::string>{"vellitrc"});
}

TEST_F(FontTest, TabStopsFollowTheFontSize) {
    std::string shown;
    run_font_command(GTK_RESPONSE_OK, &shown, "Monospace 12");
    const gint small = first_tab_stop();
    run_font_command(GTK_RESPONSE_OK, &shown, "Monospace 24");
    const gint large = first_tab_stop();
    ASSERT_GT(small, 0);
    // Twice the size: twice the space width, give or take the rounding of glyph widths.
    EXPECT_NEAR(large, 2 * small, 2 + small / 10);
}

} // namespace
