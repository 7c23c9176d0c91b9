// Searching the document, the find and replace dialogs, and jumping to a line.
#pragma once

#include <gtk/gtk.h>

// "/Search/..." commands.
void on_search_find();
void on_search_find_next();
void on_search_find_previous();
void on_search_replace();
void on_search_jump_to();
