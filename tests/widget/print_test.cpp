// SPDX-License-Identifier: GPL-2.0-or-later
// Printing through real print operations: exported to PDF, through the print dialog with the
// file printer, and through the toolkit's preview; the PDF files are read back with poppler.
#include "app/commands.h"
#include "base/gptr.h"
#include "print/print.h"
#include "support/editor_fixture.h"
#include "support/process.h"

#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// The toolkit leaks a little each time it launches the previewer; full allocation stacks let
// the leak checker match that to the toolkit's function and still check everything else.
extern "C" const char *__asan_default_options() {
    return "fast_unwind_on_malloc=0:malloc_context_size=10";
}
#endif
#endif

namespace {

constexpr int WAIT_MS = 15000;

struct Word {
    double x, y, right;
    std::string text;
};

std::vector<std::string> split_lines(const std::string &s) {
    std::vector<std::string> lines;
    std::istringstream in(s);
    for (std::string line; std::getline(in, line);) {
        line.erase(0, MIN(line.find_first_not_of(" \f"), line.size()));
        line.erase(line.find_last_not_of(' ') + 1);
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

int pdf_pages(const std::string &pdf) {
    std::string out;
    if (run_command({"pdfinfo", pdf}, &out) != 0)
        return -1;
    std::smatch m;
    return std::regex_search(out, m, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(m[1]) : -1;
}

std::string pdf_page_size(const std::string &pdf) {
    std::string out;
    run_command({"pdfinfo", pdf}, &out);
    std::smatch m;
    return std::regex_search(out, m, std::regex("Page size:\\s+([^\\n]*)")) ? m[1].str() : "";
}

// The non-empty text lines of one page (from 1), laid out as printed.
std::vector<std::string> page_lines(const std::string &pdf, int page) {
    std::string out;
    const std::string p = std::to_string(page);
    run_command({"pdftotext", "-layout", "-f", p, "-l", p, pdf, "-"}, &out);
    return split_lines(out);
}

// The words of page 1 with the top-left corner of each, in points from the page's corner.
std::vector<Word> page_words(const std::string &pdf) {
    std::string out;
    run_command({"pdftotext", "-bbox", "-f", "1", "-l", "1", pdf, "-"}, &out);
    std::vector<Word> words;
    std::regex word_re(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\"[^>]*>([^<]*)</word>");
    for (std::sregex_iterator it(out.begin(), out.end(), word_re), end; it != end; ++it)
        words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), (*it)[4]});
    return words;
}

const Word *find_word(const std::vector<Word> &words, const std::string &text) {
    for (const Word &w : words)
        if (w.text == text)
            return &w;
    return nullptr;
}

std::string numbered_lines(int first, int last, const char *prefix = "line ") {
    std::string s;
    for (int i = first; i <= last; ++i)
        s += prefix + std::to_string(i) + (i < last ? "\n" : "");
    return s;
}

// The settings file the toolkit hands to the previewer.
class KeyFile {
  public:
    explicit KeyFile(const std::string &path) : key_file_(g_key_file_new()) {
        g_key_file_load_from_file(key_file_, path.c_str(), G_KEY_FILE_NONE, nullptr);
    }
    ~KeyFile() { g_key_file_free(key_file_); }
    KeyFile(const KeyFile &) = delete;
    KeyFile &operator=(const KeyFile &) = delete;
    std::string get(const char *group, const char *key) const {
        GCharPtr value(g_key_file_get_string(key_file_, group, key, nullptr));
        return value ? value.get() : "";
    }

  private:
    GKeyFile *key_file_;
};

bool file_exists(const std::string &path) {
    return g_file_test(path.c_str(), G_FILE_TEST_EXISTS);
}

class PrintTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        dir_ = temp_dir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        g_mkdir_with_parents(dir_.c_str(), 0700);
        set_font("Monospace 10");
    }
    void TearDown() override {
        gtk_widget_modify_font(view(), nullptr);
        gtk_text_view_set_tabs(GTK_TEXT_VIEW(view()), nullptr);
        EditorTest::TearDown();
    }

    void set_font(const char *name) {
        PangoFontDescription *desc = pango_font_description_from_string(name);
        gtk_widget_modify_font(view(), desc);
        pango_font_description_free(desc);
    }
    std::string path(const std::string &name) const { return dir_ + "/" + name; }

    // The program's own operation, written to a PDF file instead of a printer.
    std::string export_pdf(const char *title = "doc.txt") {
        const std::string pdf = path("export-" + std::to_string(++exports_) + ".pdf");
        print_set_page_title(title);
        GObjectPtr<GtkPrintOperation> op(create_print_operation(view()));
        gtk_print_operation_set_export_filename(op.get(), pdf.c_str());
        GErrorOut error;
        EXPECT_EQ(gtk_print_operation_run(op.get(), GTK_PRINT_OPERATION_ACTION_EXPORT,
                                          GTK_WINDOW(window()), error.out()),
                  GTK_PRINT_OPERATION_RESULT_APPLY);
        return pdf;
    }

    // A previewer that moves the settings file and the PDF it is given beside the test: the
    // toolkit leaves them to the previewer to remove.
    std::string install_previewer() {
        const std::string script = path("preview.sh");
        const std::string pdf = path("preview.pdf");
        write_file(script, "#!/bin/sh\n"
                           "mv \"$2\" '" +
                               path("settings.tmp") + "' && mv '" + path("settings.tmp") + "' '" +
                               path("preview.settings") +
                               "'\n"
                               "mv \"$1\" '" +
                               path("preview.tmp") + "' && mv '" + path("preview.tmp") + "' '" +
                               pdf + "'\n");
        chmod(script.c_str(), 0700);
        const std::string command = script + " %f %s";
        g_object_set(gtk_settings_get_default(), "gtk-print-preview-command", command.c_str(),
                     nullptr);
        return pdf;
    }

  private:
    std::string dir_;
    int exports_ = 0;
};

TEST_F(PrintTest, LongDocumentFillsPagesOfSeventyOneLines) {
    set_text(numbered_lines(1, 150));
    const std::string pdf = export_pdf();
    ASSERT_EQ(pdf_page_size(pdf), "595.276 x 841.89 pts (A4)");
    ASSERT_EQ(pdf_pages(pdf), 3);
    const size_t body_lines[] = {71, 71, 8};
    for (int page = 1; page <= 3; ++page) {
        std::vector<std::string> lines = page_lines(pdf, page);
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(
            std::regex_match(lines[0], std::regex("doc\\.txt\\s+" + std::to_string(page) + " / 3")))
            << lines[0];
        EXPECT_EQ(lines.size() - 1, body_lines[page - 1]) << "page " << page;
        EXPECT_EQ(lines[1], "line " + std::to_string((page - 1) * 71 + 1));
    }
    EXPECT_EQ(page_lines(pdf, 3).back(), "line 150");
}

TEST_F(PrintTest, LargeDocumentPrintsLineForLine) {
    // Some 30 KB of text, with either kind of line break; every line is one printed line.
    for (const char *line_break : {"\n", "\r\n"}) {
        std::string text;
        for (int i = 1; i <= 2400; ++i)
            text += (i > 1 ? line_break : "") + std::string("line ") + std::to_string(i) +
                    (i % 100 == 0 ? std::string(line_break) : ""); // and a blank line now and then
        set_text(text);
        const std::string pdf = export_pdf();
        // 2400 lines and 23 blank ones: 34 pages of 71 and 9 lines on the last.
        ASSERT_EQ(pdf_pages(pdf), 35) << (line_break[0] == '\r' ? "CR LF" : "LF");
        std::vector<std::string> lines = page_lines(pdf, 20);
        ASSERT_EQ(lines.size(), 71u); // the header and 70 lines: one of the 71 is blank
        EXPECT_EQ(lines[1], "line " + std::to_string(19 * 71 + 1 - 13));
        lines = page_lines(pdf, 35);
        ASSERT_EQ(lines.size(), 10u);
        EXPECT_EQ(lines.back(), "line 2400");
    }
}

TEST_F(PrintTest, TrailingBlanksAreNotPrinted) {
    struct Case {
        std::string text;
        std::vector<std::string> body;
    } cases[] = {
        {"", {}},
        {"\n\n \t\n", {}},
        {"abc   \n\n\t\n", {"abc"}},
        {"  indented\nlast \n\n", {"indented", "last"}},
    };
    for (const Case &c : cases) {
        set_text(c.text);
        const std::string pdf = export_pdf();
        EXPECT_EQ(pdf_pages(pdf), 1);
        std::vector<std::string> lines = page_lines(pdf, 1);
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(std::regex_match(lines[0], std::regex("doc\\.txt\\s+1 / 1"))) << lines[0];
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), c.body);
    }
    // A full page followed by empty lines takes no second page.
    set_text(numbered_lines(1, 71) + "\n\n\n\n");
    EXPECT_EQ(pdf_pages(export_pdf()), 1);
}

TEST_F(PrintTest, LongLineWrapsAtThePageWidth) {
    std::string line, expected;
    for (int i = 1; i <= 200; ++i) {
        gchar word[8];
        g_snprintf(word, sizeof word, "w%03d", i);
        line += std::string(word) + " ";
        expected += std::string(word) + " ";
    }
    set_text(line + "\nnext");
    const std::string pdf = export_pdf();
    std::vector<std::string> lines = page_lines(pdf, 1);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.back(), "next");
    // 200 words of five characters at 6 points each fill some 12 lines of 482 points.
    std::string printed;
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), 81u) << lines[i];
        printed += lines[i] + " ";
    }
    EXPECT_GE(lines.size() - 2, 10u);
    EXPECT_EQ(printed, expected);
}

TEST_F(PrintTest, LinePitchIsTheFontsWholePointSize) {
    struct Case {
        const char *font;
        double pitch;
    } cases[] = {{"Monospace 10.5", 10.0}, {"Monospace 14", 14.0}, {"Sans 7.9", 7.0}};
    for (const Case &c : cases) {
        set_font(c.font);
        set_text(numbered_lines(1, 3, "l"));
        std::vector<Word> words = page_words(export_pdf());
        const Word *l1 = find_word(words, "l1"), *l2 = find_word(words, "l2"),
                   *l3 = find_word(words, "l3");
        ASSERT_TRUE(l1 && l2 && l3) << c.font;
        EXPECT_NEAR(l2->y - l1->y, c.pitch, 0.05) << c.font;
        EXPECT_NEAR(l3->y - l2->y, c.pitch, 0.05) << c.font;
        // The printable area starts 20 mm from the left edge.
        EXPECT_NEAR(l1->x, 56.69, 0.5) << c.font;
    }
}

TEST_F(PrintTest, HeaderStandsTenMillimetresAboveTheText) {
    set_text("body");
    std::vector<Word> words = page_words(export_pdf("notes.txt"));
    ASSERT_EQ(words.size(), 5u); // notes.txt 1 / 1 body
    const Word *title = find_word(words, "notes.txt");
    ASSERT_TRUE(title);
    // The printable area begins 25 mm from the top and 20 mm from the left, and is 170 mm wide.
    EXPECT_NEAR(title->x, 56.69, 0.5);
    EXPECT_NEAR(title->y, 70.87 - 28.35, 0.5);
    const Word *number = &words[0];
    for (const Word &w : words)
        if (w.right > number->right)
            number = &w;
    EXPECT_EQ(number->text, "1");
    EXPECT_NEAR(number->right, 56.69 + 481.89, 1.0);
    EXPECT_NEAR(number->y, title->y, 0.01);
}

TEST_F(PrintTest, PitchesOutsideThePageStillPrint) {
    // Under a point the pitch is one unit; taller than the page it is one line per page.
    struct Case {
        const char *font;
        int pages;
    } cases[] = {{"Monospace 0.5", 1}, {"Monospace 800", 3}};
    for (const Case &c : cases) {
        set_font(c.font);
        set_text("a\nb\nc");
        EXPECT_EQ(pdf_pages(export_pdf()), c.pages) << c.font;
    }
}

TEST_F(PrintTest, TabStopIsConvertedToThePrinterResolution) {
    gint saved_dpi = -1;
    GtkSettings *settings = gtk_settings_get_default();
    g_object_get(settings, "gtk-xft-dpi", &saved_dpi, nullptr);
    PangoTabArray *tabs = pango_tab_array_new_with_positions(1, TRUE, PANGO_TAB_LEFT, 96);
    gtk_text_view_set_tabs(GTK_TEXT_VIEW(view()), tabs);
    pango_tab_array_free(tabs);
    set_text("a\tb");

    struct Case {
        gint xft_dpi;
        double tab; // points at 72 per inch
    } cases[] = {
        {96 * 1024, 72.0},  // 96 screen pixels are an inch
        {144 * 1024, 48.0}, // two thirds of an inch
        {-1, 96.0},         // resolution unknown: the stop stays as it is
        {512, 96.0},        // under one dot per inch: the same
    };
    for (const Case &c : cases) {
        g_object_set(settings, "gtk-xft-dpi", c.xft_dpi, nullptr);
        std::vector<Word> words = page_words(export_pdf());
        const Word *a = find_word(words, "a"), *b = find_word(words, "b");
        ASSERT_TRUE(a && b) << c.xft_dpi;
        EXPECT_NEAR(b->x - a->x, c.tab, 0.5) << c.xft_dpi;
    }
    g_object_set(settings, "gtk-xft-dpi", saved_dpi, nullptr);
}

TEST_F(PrintTest, PreviewShowsTheUntitledDocument) {
    const std::string pdf = install_previewer();
    set_text(numbered_lines(1, 80));
    on_file_print_preview();
    ASSERT_TRUE(run_until([&] { return file_exists(pdf); }, WAIT_MS)) << "no preview";
    ASSERT_EQ(pdf_pages(pdf), 2);
    std::vector<std::string> lines = page_lines(pdf, 2);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("Untitled\\s+2 / 2"))) << lines[0];
    EXPECT_EQ(lines[1], "line 72");
    KeyFile handed(path("preview.settings"));
    EXPECT_EQ(handed.get("Page Setup", "MarginTop"), "25");
    for (const char *key : {"MarginBottom", "MarginLeft", "MarginRight"})
        EXPECT_EQ(handed.get("Page Setup", key), "20") << key;
}

GtkPrintSettings *file_printer_settings(const std::string &uri, double scale) {
    GtkPrintSettings *s = gtk_print_settings_new();
    gtk_print_settings_set_printer(s, "Print to File");
    gtk_print_settings_set(s, GTK_PRINT_SETTINGS_OUTPUT_URI, uri.c_str());
    gtk_print_settings_set(s, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gtk_print_settings_set_scale(s, scale);
    return s;
}

bool file_printer_selected(GtkDialog *dialog) {
    gpointer selected = nullptr; // the header of GtkPrinter is not on the include path
    g_object_get(dialog, "selected-printer", &selected, nullptr);
    GObjectPtr<GObject> printer(static_cast<GObject *>(selected));
    if (!printer)
        return false;
    gchar *raw_name = nullptr;
    g_object_get(printer.get(), "name", &raw_name, nullptr);
    GCharPtr name(raw_name);
    return g_strcmp0(name.get(), "Print to File") == 0;
}

class PrintDialogTest : public PrintTest {
  protected:
    // Chooses the file printer and a scale in the print dialog, then answers it.
    static std::function<void(GtkDialog *)> choose(const std::string &uri, double scale,
                                                   gint response) {
        return [=](GtkDialog *dialog) {
            GObjectPtr<GtkPrintSettings> s(file_printer_settings(uri, scale));
            g_object_set(dialog, "print-settings", s.get(), nullptr);
            run_until([dialog] { return file_printer_selected(dialog); }, WAIT_MS);
            gtk_dialog_response(dialog, response);
        };
    }
};

double kept_scale() {
    GObjectPtr<GtkPrintOperation> op(create_print_operation(pub->mw->view));
    GtkPrintSettings *s = gtk_print_operation_get_print_settings(op.get());
    return s ? gtk_print_settings_get_scale(s) : -1.0;
}

TEST_F(PrintDialogTest, SettingsOfAnAppliedPrintReachLaterRuns) {
    set_text(numbered_lines(1, 5));
    const std::string printed = path("printed.pdf");
    GCharPtr uri(g_filename_to_uri(printed.c_str(), nullptr, nullptr));

    auto seen = answer_next_dialog(GTK_RESPONSE_NONE, choose(uri.get(), 90.0, GTK_RESPONSE_OK));
    on_file_print();
    ASSERT_TRUE(seen->seen);
    ASSERT_TRUE(run_until([&] { return pdf_pages(printed) == 1; }, WAIT_MS)) << "not printed";
    std::vector<std::string> lines = page_lines(printed, 1);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("Untitled\\s+1 / 1"))) << lines[0];
    EXPECT_DOUBLE_EQ(kept_scale(), 90.0);

    // A cancelled dialog leaves the kept settings alone.
    answer_next_dialog(GTK_RESPONSE_NONE, choose(uri.get(), 50.0, GTK_RESPONSE_CANCEL));
    on_file_print();
    EXPECT_DOUBLE_EQ(kept_scale(), 90.0);

    // The previewer is handed the same settings (it gets the scale already applied).
    const std::string pdf = install_previewer();
    on_file_print_preview();
    ASSERT_TRUE(run_until([&] { return file_exists(pdf); }, WAIT_MS)) << "no preview";
    KeyFile handed(path("preview.settings"));
    EXPECT_EQ(handed.get("Print Settings", "printer"), "Print to File");
    EXPECT_EQ(handed.get("Print Settings", "output-uri"), uri.get());
}

} // namespace
