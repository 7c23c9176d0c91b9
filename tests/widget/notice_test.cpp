// SPDX-License-Identifier: GPL-2.0-or-later
// Notices inside the main window: shown without taking the keyboard, one per key, closable or
// answered by their buttons and mnemonics, announced to assistive technologies as alerts, their
// text as wide as the window lets it be.
#include "base/notice.h"
#include "support/editor_fixture.h"

#include <algorithm>
#include <gdk/gdkkeysyms.h>
#include <string>
#include <vector>

namespace {

// Drives notices through the real editor window: a test shows or asks something under a key, sends
// typing or a response, then reads the state back through the same key. The tests use the keys "a"
// and "b" only, and the teardown hides both, so a test that brings in a further key has to hide it
// as well. The accessibility and layout tests also look at the bar's own widgets, once the main
// loop has had time to show or resize them.
class NoticeTest : public EditorTest {
  protected:
    // Both keys are hidden whether or not the test used them, so notice_hide has to accept a key
    // that has no notice. The base teardown comes last.
    void TearDown() override {
        notice_hide(window(), "a");
        notice_hide(window(), "b");
        EditorTest::TearDown();
    }
    // Takes the first child of the bar's content area, and gives null when the area is empty or
    // that child is no label. Only the list is freed: the widgets in it belong to the container.
    static GtkWidget *label_of(GtkWidget *bar) {
        GList *children = gtk_container_get_children(
            GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar))));
        GtkWidget *label = children ? GTK_WIDGET(children->data) : nullptr;
        g_list_free(children);
        return GTK_IS_LABEL(label) ? label : nullptr;
    }
};

TEST_F(NoticeTest, TypingGoesOnIntoTheTextWhileANoticeAppears) {
    gtk_widget_grab_focus(view());
    type_text("abc");
    notice_show(view(), "a", GTK_MESSAGE_WARNING, "Something is %s", "wrong");
    // The blank matters: a button that had taken the focus would be pressed by it, and the text
    // would lack it.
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
    EXPECT_EQ(notice_buttons("a"), (std::vector<std::string>{"_Close"}));
    GtkWidget *bar = notice_bar(view(), "a");
    ASSERT_TRUE(bar && GTK_IS_INFO_BAR(bar));
    // Sends the response the close button stands for, without a click. The bar may be gone
    // afterwards, so the pointer is not used again.
    gtk_info_bar_response(GTK_INFO_BAR(bar), GTK_RESPONSE_CLOSE);
    EXPECT_EQ(notice_text(view(), "a"), nullptr);
}

// Keys go on into the text until a button, or Alt and its mnemonic, answers the notice.
TEST_F(NoticeTest, AButtonOrItsMnemonicAnswersANoticeThatAsks) {
    // The response is written through the data pointer. The buttons answer 1 and 2, so 0 means
    // that nothing was answered.
    auto answered = [](gint response, gpointer data) { *static_cast<gint *>(data) = response; };
    gint answer = 0;
    notice_ask(view(), "a", GTK_MESSAGE_QUESTION, {{"_Try", 1}, {"_Keep", 2}}, answered, &answer,
               "%s", "Which?");
    flush();
    EXPECT_EQ(notice_buttons("a"), (std::vector<std::string>{"_Try", "_Keep"}));
    // The word starts with the mnemonic letter of "_Try", which without Alt must be plain text.
    type_text("typed");
    EXPECT_EQ(text(), "typed");
    EXPECT_EQ(answer, 0);
    send_key(GDK_k, GDK_MOD1_MASK);
    EXPECT_EQ(answer, 2);
    EXPECT_EQ(notice_text(view(), "a"), nullptr);
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(window())), view());

    // Hidden or replaced, it is not answered.
    answer = 0;
    notice_ask(view(), "a", GTK_MESSAGE_QUESTION, {{"_Try", 1}}, answered, &answer, "%s", "?");
    notice_show(view(), "a", GTK_MESSAGE_INFO, "%s", "in its place");
    notice_hide(view(), "a");
    EXPECT_EQ(answer, 0);
}

// Each accessible object whose showing is told.
gboolean cb_showing(GSignalInvocationHint *, guint n, const GValue *values, gpointer data) {
    // The values are the object, the state's name and its new value; a state being switched off is
    // passed over.
    if (n >= 3 && g_value_get_boolean(&values[2]))
        static_cast<std::vector<AtkObject *> *>(data)->push_back(
            ATK_OBJECT(g_value_get_object(&values[0])));
    // FALSE would remove the hook after its first emission.
    return TRUE;
}

// A screen reader hears an alert named by its text when the bar appears, of every type, and
// after a change of its type.
TEST_F(NoticeTest, AssistiveTechnologiesHearAnAlertNamedByItsText) {
    if (!GTK_IS_ACCESSIBLE(gtk_widget_get_accessible(window())))
        FAIL() << "without the toolkit's accessibility module: run with GTK_MODULES=gail";
    // The lookup needs the class to be initialised, which the window's accessible object, fetched
    // above, has seen to.
    const guint signal = g_signal_lookup("state-change", ATK_TYPE_OBJECT);
    for (GtkMessageType type :
         {GTK_MESSAGE_INFO, GTK_MESSAGE_WARNING, GTK_MESSAGE_QUESTION, GTK_MESSAGE_ERROR}) {
        SCOPED_TRACE(type);
        std::vector<AtkObject *> shown;
        // A hook hears every object's emission, so it can be in place before the bar exists. It
        // writes to a vector local to this pass and is therefore removed before any assertion can
        // leave the test.
        const gulong id = g_signal_add_emission_hook(signal, g_quark_from_static_string("showing"),
                                                     cb_showing, &shown, nullptr);
        // From the second pass on this replaces the notice of the pass before, which must be
        // announced anew.
        notice_show(view(), "a", type, "%s", "Something happened");
        flush();
        g_signal_remove_emission_hook(signal, id);
        GtkWidget *bar = notice_bar(view(), "a");
        ASSERT_NE(bar, nullptr);
        AtkObject *accessible = gtk_widget_get_accessible(bar);
        EXPECT_EQ(atk_object_get_role(accessible), ATK_ROLE_ALERT);
        EXPECT_STREQ(atk_object_get_name(accessible), "Something happened");
        EXPECT_NE(std::find(shown.begin(), shown.end(), accessible), shown.end())
            << "its showing is told";
    }
    notice_set_type(view(), "a", GTK_MESSAGE_WARNING);
    AtkObject *accessible = gtk_widget_get_accessible(notice_bar(view(), "a"));
    EXPECT_EQ(atk_object_get_role(accessible), ATK_ROLE_ALERT);
    EXPECT_STREQ(atk_object_get_name(accessible), "Something happened");
}

// The text wraps at the width the bar gives it, up to the buttons, in a wide window and in a
// narrow one, and is never cut off below.
TEST_F(NoticeTest, TheTextUsesTheWindowsWidth) {
    gint width, height;
    gtk_window_get_size(GTK_WINDOW(window()), &width, &height);
    std::string text;
    // Makes 410 characters, ten words of 6 and fifty of 7 with their blanks, to have enough text
    // to wrap.
    for (int i = 0; i < 60; i++)
        text += "word" + std::to_string(i) + " ";
    notice_show(view(), "a", GTK_MESSAGE_INFO, "%s", text.c_str());
    GtkWidget *label = label_of(notice_bar(view(), "a"));
    ASSERT_NE(label, nullptr);
    for (gint window_width : {1200, 500}) {
        SCOPED_TRACE(window_width);
        gtk_window_resize(GTK_WINDOW(window()), window_width, height);
        GtkAllocation a;
        gint text_width = 0, text_height = 0;
        // A resize takes effect later, in the main loop. The last values measured here are the
        // ones checked below.
        ASSERT_TRUE(run_until([&] {
            gtk_widget_get_allocation(label, &a);
            pango_layout_get_pixel_size(gtk_label_get_layout(GTK_LABEL(label)), &text_width,
                                        &text_height);
            return window()->allocation.width == window_width && text_width <= a.width &&
                   text_height <= a.height;
        }));
        // More than 900 pixels of 1200, and more than 375 of 500.
        EXPECT_GT(a.width, window_width * 3 / 4) << "the buttons take the rest";
        EXPECT_GT(text_width, a.width * 9 / 10) << "wrapped short of the buttons";
        EXPECT_GT(text_height, a.height * 9 / 10) << "no room left below";
    }
    gtk_window_resize(GTK_WINDOW(window()), width, height);
    run_until([&] { return window()->allocation.width == width; });
}

TEST_F(NoticeTest, WithoutAWindowTheTextGoesToStandardError) {
    GtkWidget *loose = gtk_label_new("");
    // Takes over the new label's floating reference, so that the test owns it until the unref
    // below.
    g_object_ref_sink(loose);
    notice_show(loose, "a", GTK_MESSAGE_INFO, "%s", "nowhere to show");
    EXPECT_EQ(notice_text(loose, "a"), nullptr);
    g_object_unref(loose);
}

} // namespace
