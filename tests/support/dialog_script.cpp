// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/dialog_script.h"

#include "base/gptr.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// One track for the whole program, with ready-made steps to put on it. run_dialog_script hands
// steps over and sets their limit, and the driver then runs them whenever the main loop turns. The
// other functions help to write steps: they find combo boxes and read their items, fill in a file
// chooser, or refuse a dialog that should not have appeared.
DialogTrack script;

void collect_combos(GtkWidget *widget, std::vector<GtkComboBox *> *out) {
    // The search stops at a combo box, so the widgets it is built from are not looked into.
    if (GTK_IS_COMBO_BOX(widget)) {
        out->push_back(GTK_COMBO_BOX(widget));
        return;
    }
    if (!GTK_IS_CONTAINER(widget))
        return;
    GList *children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList *l = children; l; l = l->next)
        collect_combos(GTK_WIDGET(l->data), out);
    g_list_free(children);
}

std::string chosen_name(GtkFileChooser *chooser) {
    GCharPtr name(gtk_file_chooser_get_filename(chooser));
    return name ? name.get() : "";
}

} // namespace

void run_dialog_script(std::vector<ScriptStep> steps, int timeout_ms) {
    // Appended to the steps still waiting; the new limit then holds for all of them.
    script.add(std::move(steps));
    script.set_time_limit(timeout_ms);
}

bool dialog_script_done() {
    // A step leaves the queue before its act runs, so this can be true while the last act is still
    // under way.
    return script.pending() == 0;
}

std::vector<GtkComboBox *> find_combo_boxes(GtkWidget *widget) {
    std::vector<GtkComboBox *> combos;
    if (widget)
        collect_combos(widget, &combos);
    return combos;
}

std::string combo_item_text(GtkComboBox *combo, gint index) {
    GtkTreeModel *model = gtk_combo_box_get_model(combo);
    GtkTreeIter iter;
    // An index without an item gives an empty string, the same as an item without text.
    if (!gtk_tree_model_iter_nth_child(model, &iter, nullptr, index))
        return "";
    gchar *text = nullptr;
    gtk_tree_model_get(model, &iter, 0, &text, -1);
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

std::vector<ScriptStep> choose_file_steps(GtkFileChooser *chooser, const std::string &path,
                                          gint response) {
    return {
        {nullptr,
         [chooser, path] {
             // A file to be saved need not exist yet, so its folder and name are set apart:
             // "/tmp/a/new.txt" gives "/tmp/a" and "new.txt".
             if (gtk_file_chooser_get_action(chooser) == GTK_FILE_CHOOSER_ACTION_SAVE) {
                 GCharPtr dir(g_path_get_dirname(path.c_str()));
                 GCharPtr base(g_path_get_basename(path.c_str()));
                 gtk_file_chooser_set_current_folder(chooser, dir.get());
                 gtk_file_chooser_set_current_name(chooser, base.get());
             } else {
                 gtk_file_chooser_set_filename(chooser, path.c_str());
             }
         }},
        // The chooser loads the folder before it reports the name.
        {[chooser, path] { return chosen_name(chooser) == path; },
         [chooser, response] { gtk_dialog_response(GTK_DIALOG(chooser), response); }},
    };
}

void stop_dialog_script() {
    script.clear();
}

ScriptStep refuse_any_dialog(int *count) {
    // Shared by both functions, so that act answers the very dialog that ready found.
    auto shown = std::make_shared<GtkWidget *>(nullptr);
    return {[shown] {
                *shown = find_shown_dialog(dialog_running);
                return *shown != nullptr;
            },
            [shown, count] {
                ++*count;
                gtk_dialog_response(GTK_DIALOG(*shown), GTK_RESPONSE_CANCEL);
            }};
}
