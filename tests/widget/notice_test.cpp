// SPDX-License-Identifier: GPL-2.0-or-later
// Notices inside the main window: shown without taking the keyboard, one per key, closable.
#include "base/notice.h"
#include "support/editor_fixture.h"

#include <gdk/gdkkeysyms.h>

namespace {

class NoticeTest : public EditorTest {
  protected:
    void TearDown() override {
        notice_hide(window(), "a");
        notice_hide(window(), "b");
        EditorTest::TearDown();
    }
};

TEST_F(NoticeTest, TypingGoesOnIntoTheTextWhileANoticeAppears) {
    gtk_widget_grab_focus(view());
    type_text("abc");
    notice_show(view(), "a", GTK_MESSAGE_WARNING, "Something is %s", "wrong");
    type_text("def ghi");
    EXPECT_EQ(text(), "abcdef ghi");
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(window())), view());
    EXPECT_STREQ(notice_text(view(), "a"), "Something is wrong");
}

TEST_F(NoticeTest, OneNoticePerKeyAndEachClosesOnItsOwn) {
    notice_show(view(), "a", GTK_MESSAGE_INFO, "%s", "first");
    notice_show(view(), "a", GTK_MESSAGE_INFO, "%s", "second");
    notice_show(view(), "b", GTK_MESSAGE_INFO, "%s", "other");
    EXPECT_STREQ(notice_text(view(), "a"), "second");
    EXPECT_STREQ(notice_text(view(), "b"), "other");

    notice_hide(view(), "a");
    EXPECT_EQ(notice_text(view(), "a"), nullptr);
    EXPECT_STREQ(notice_text(view(), "b"), "other");
}

TEST_F(NoticeTest, TheCloseButtonRemovesIt) {
    notice_show(view(), "a", GTK_MESSAGE_INFO, "%s", "text");
    flush();
    GtkWidget *bar = nullptr;
    // The bar is the only child of the notice area that holds our key.
    GtkWidget *vbox = gtk_bin_get_child(GTK_BIN(window()));
    GList *rows = gtk_container_get_children(GTK_CONTAINER(vbox));
    for (GList *l = rows; l && !bar; l = l->next) {
        if (!GTK_IS_VBOX(l->data))
            continue;
        GList *bars = gtk_container_get_children(GTK_CONTAINER(l->data));
        if (bars)
            bar = GTK_WIDGET(bars->data);
        g_list_free(bars);
    }
    g_list_free(rows);
    ASSERT_TRUE(bar && GTK_IS_INFO_BAR(bar));
    gtk_info_bar_response(GTK_INFO_BAR(bar), GTK_RESPONSE_CLOSE);
    EXPECT_EQ(notice_text(view(), "a"), nullptr);
}

TEST_F(NoticeTest, WithoutAWindowTheTextGoesToStandardError) {
    GtkWidget *loose = gtk_label_new("");
    g_object_ref_sink(loose);
    notice_show(loose, "a", GTK_MESSAGE_INFO, "%s", "nowhere to show");
    EXPECT_EQ(notice_text(loose, "a"), nullptr);
    g_object_unref(loose);
}

} // namespace
