// SPDX-License-Identifier: GPL-2.0-or-later
// The program's entry point: command line, main window, first document, main loop.
#include "app/cmdline.h"
#include "app/dnd_commands.h"
#include "app/drafting.h"
#include "app/endings.h"
#include "app/interrupted.h"
#include "app/orphans.h"
#include "app/startup.h"
#include "app/window.h"
#include "base/gptr.h"
#include "base/i18n.h"
#include "base/state.h"
#include "base/version.h"
#include "base/worker.h"
#include "file/charset.h"
#include "file/charset_memory.h"
#include "file/file.h"
#include "file/stdin_reader.h"
#include "view/indent.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

gint jump_linenum = 0;

struct Options {
    gchar *codeset = nullptr;
    gint tab_width = 0;
    gint jump = 0;
    gboolean version = FALSE;
    ~Options() { g_free(codeset); }
};

// Parses a copy of the command line; returns the arguments left over.
std::vector<std::string> parse_options(int argc, char **argv, Options &opts) {
    const GOptionEntry entries[] = {
        // TRANSLATORS: "--help" text of "--codeset=CODESET": the character set to read the
        // file in.
        {"codeset", 0, 0, G_OPTION_ARG_STRING, &opts.codeset, N_("Set codeset to open file"),
         // TRANSLATORS: The value of "--codeset" in "--help", such as EUC-JP; capitals.
         N_("CODESET")},
        // TRANSLATORS: "--help" texts of "--tab-width=WIDTH" (in spaces); WIDTH is its value.
        {"tab-width", 0, 0, G_OPTION_ARG_INT, &opts.tab_width, N_("Set tab width"), N_("WIDTH")},
        // TRANSLATORS: "--help" texts of "--jump=LINENUM" (a line number); LINENUM is its value.
        {"jump", 0, 0, G_OPTION_ARG_INT, &opts.jump, N_("Jump to specified line"), N_("LINENUM")},
        {"version", 0, 0, G_OPTION_ARG_NONE, &opts.version, N_("Show version number"), nullptr},
        {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
    };
    // TRANSLATORS: The "--help" usage line after "vellit [OPTION…]": translate the words in
    // capitals only, as the values of the options are.
    const gchar *usage = N_("[+LINE[:COLUMN]] [--] [FILE[:LINE[:COLUMN]] | -]");
    GOptionContext *context = g_option_context_new(usage);
    // The locale is set while parsing, by the toolkit's group: translated when shown.
    g_option_context_set_translation_domain(context, GETTEXT_PACKAGE);
    g_option_context_add_main_entries(context, entries, GETTEXT_PACKAGE);
    g_option_context_add_group(context, gtk_get_option_group(FALSE));
    g_option_context_set_ignore_unknown_options(context, FALSE);

    // The parser removes (and frees) what it consumes from this copy of the vector.
    GStrvPtr args(g_new0(gchar *, argc + 1));
    for (int i = 0; i < argc; i++)
        args.get()[i] = g_strdup(argv[i]);
    gchar **parsed = args.release();
    GErrorOut error;
    gboolean ok = g_option_context_parse_strv(context, &parsed, error.out());
    args.reset(parsed);
    g_option_context_free(context);
    if (!ok) {
        g_print("%s: %s\n", PROGRAM_NAME, error->message);
        exit(-1);
    }
    std::vector<std::string> rest;
    for (gchar **arg = parsed + (parsed[0] ? 1 : 0); *arg; arg++)
        rest.emplace_back(*arg);
    return rest;
}

// The display opens only now, so that --help and --version work without one.
void open_display(int *argc, char ***argv) {
    if (gtk_init_check(argc, argv))
        return;
    const gchar *name = gdk_get_display_arg_name();
    if (!name)
        name = g_getenv("DISPLAY");
    if (name && *name)
        // TRANSLATORS: Printed after "vellit: " when the X display cannot be reached; %s is
        // the display's name, such as ":0".
        g_printerr("%s: %s\n", PROGRAM_NAME,
                   GCharPtr(g_strdup_printf(_("cannot open display '%s'"), name)).get());
    else
        // TRANSLATORS: Printed after "vellit: " when DISPLAY is not set.
        g_printerr("%s: %s\n", PROGRAM_NAME, _("cannot open display: none is set"));
    // The start's worker writes into memory that the exit releases.
    worker_stop_all();
    exit(1);
}

} // namespace

int main(int argc, char **argv) {
    bindtextdomain(GETTEXT_PACKAGE, VELLIT_LOCALEDIR);
    bind_textdomain_codeset(GETTEXT_PACKAGE, "UTF-8");
    textdomain(GETTEXT_PACKAGE);

    app_state_create();

    Options opts;
    std::vector<std::string> left = parse_options(argc, argv, opts);
    if (opts.version) {
        g_print("Vellit %s\n", PROGRAM_VERSION);
        exit(0);
    }
    // A set the conversion library does not know is dropped without a word.
    if (opts.codeset && charset_supported(opts.codeset))
        pub->fi->charset.assign(opts.codeset);
    if (opts.tab_width > 0)
        indent_set_default_tab_width(opts.tab_width);
    if (opts.jump != 0)
        jump_linenum = opts.jump;
    gint column = 0;
    if (pub->fi->charset)
        pub->fi->forced = charset_is_forced(pub->fi->charset);
    size_t literal_from = cmdline_split_literal(left, std::vector<std::string>(argv, argv + argc));
    CommandLineFile file = cmdline_take_file(left, literal_from);
    if (!file.path.empty())
        pub->fi->path = g_strdup(file.path.c_str());
    if (file.line != 0) {
        jump_linenum = file.line;
        column = file.column;
    }
    // Read while the toolkit starts and the window is built.
    if (pub->fi->path)
        file_prefetch(pub->fi);

    open_display(&argc, &argv);
    g_set_application_name("Vellit");

    startup_create_window();
    // Told over the window, once the window manager has placed it.
    if (!file.refused.empty())
        window_when_shown(G_PRIORITY_DEFAULT_IDLE, [refused = file.refused] {
            dnd_report_refused(pub->mw->view, {refused});
        });
    interrupted_offer();
    startup_load_document(file.from_stdin || stdin_reader_has_input(), jump_linenum, column);
    if (opts.codeset)
        charset_memory_note_read(pub->fi, opts.codeset);
    set_main_window_title();
    drafting_init(pub->mw->buffer);
    endings_init();
    orphans_offer_later();

    gtk_main();
    worker_stop_all();
    return 0;
}
