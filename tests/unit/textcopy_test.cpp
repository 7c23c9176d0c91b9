// SPDX-License-Identifier: GPL-2.0-or-later
// A copy taken in steps while the buffer changes between them is the buffer's text at the end.
#include "view/textcopy.h"

#include "base/gptr.h"

#include <gtest/gtest.h>
#include <random>

namespace {

std::string buffer_text(GtkTextBuffer *buffer) {
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    GCharPtr text(gtk_text_buffer_get_slice(buffer, &start, &end, TRUE));
    return text.get();
}

// The slices a copy hands on, kept as a writer would write them away.
struct Slices {
    std::vector<std::string> pieces;
    TextcopySink sink{[](gint64) { return true; },
                      [this](GCharPtr slice) { pieces.push_back(slice.get()); }};
    bool step() { return textcopy_step(0, sink); }
    // The copy's text: each slice with its edits made, as the draft is written.
    std::string finish() {
        std::vector<std::string> made = pieces;
        for (const PieceEdit &edit : textcopy_finish())
            piece_edit_apply(made.at(edit.piece), edit);
        std::string all;
        for (const std::string &p : made)
            all += p;
        return all;
    }
};

// Lines of mixed one- to four-byte characters, so that offsets and bytes differ.
std::string sample_text(size_t lines) {
    std::string text;
    for (size_t i = 0; i < lines; i++)
        text += "line " + std::to_string(i) + " \xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80 words\n";
    return text;
}

void random_edit(GtkTextBuffer *buffer, std::mt19937 &rng) {
    const gint count = gtk_text_buffer_get_char_count(buffer);
    std::uniform_int_distribution<gint> at(0, count);
    GtkTextIter a, b;
    gtk_text_buffer_get_iter_at_offset(buffer, &a, at(rng));
    if (rng() % 2 == 0) {
        static const char *const inserts[] = {"x", "\xE2\x82\xAC", "new line\n",
                                              "\xF0\x9F\x98\x80z"};
        gtk_text_buffer_insert(buffer, &a, inserts[rng() % 4], -1);
    } else {
        gtk_text_buffer_get_iter_at_offset(buffer, &b,
                                           gint(gtk_text_iter_get_offset(&a) + rng() % 40));
        gtk_text_buffer_delete(buffer, &a, &b);
    }
}

TEST(TextCopy, EditsBetweenStepsEndUpInTheCopy) {
    GObjectPtr<GtkTextBuffer> buffer(gtk_text_buffer_new(nullptr));
    for (unsigned seed = 1; seed <= 20; seed++) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        // Several pieces' worth, so that edits fall before, inside and after what is copied.
        gtk_text_buffer_set_text(buffer.get(), sample_text(12000 + seed * 700).c_str(), -1);
        textcopy_start(buffer.get());
        Slices copy;
        int steps = 0;
        while (!copy.step()) {
            for (unsigned e = rng() % 4; e > 0; e--)
                random_edit(buffer.get(), rng);
            ASSERT_LT(++steps, 10000);
        }
        EXPECT_GT(steps, 2);
        EXPECT_EQ(copy.finish(), buffer_text(buffer.get()));
        EXPECT_FALSE(textcopy_active());
    }
}

TEST(TextCopy, WholeBufferRemovedAndRefilled) {
    GObjectPtr<GtkTextBuffer> buffer(gtk_text_buffer_new(nullptr));
    gtk_text_buffer_set_text(buffer.get(), sample_text(5000).c_str(), -1);
    textcopy_start(buffer.get());
    Slices first;
    EXPECT_FALSE(first.step());
    gtk_text_buffer_set_text(buffer.get(), "", -1);
    EXPECT_TRUE(first.step());
    EXPECT_EQ(first.finish(), "");

    textcopy_start(buffer.get());
    Slices second;
    EXPECT_TRUE(second.step());
    gtk_text_buffer_set_text(buffer.get(), "short", -1);
    // A copy that was complete follows the change until it is finished.
    EXPECT_TRUE(second.step());
    EXPECT_EQ(second.finish(), "short");
}

// A sink without room takes nothing, and the copy goes on where it stopped.
TEST(TextCopy, NoRoomEndsTheStep) {
    GObjectPtr<GtkTextBuffer> buffer(gtk_text_buffer_new(nullptr));
    gtk_text_buffer_set_text(buffer.get(), sample_text(8000).c_str(), -1);
    textcopy_start(buffer.get());
    Slices copy;
    const TextcopySink full{[](gint64) { return false; }, copy.sink.give};
    EXPECT_FALSE(textcopy_step(0, full));
    EXPECT_TRUE(copy.pieces.empty());
    while (!copy.step()) {
    }
    EXPECT_EQ(copy.finish(), buffer_text(buffer.get()));
}

} // namespace
