// SPDX-License-Identifier: GPL-2.0-or-later
// The commands of the Search menu: each hands the main view to the search or the dialog.
#pragma once

void on_search_find();
void on_search_find_next();
void on_search_find_previous();
void on_search_replace();
void on_search_jump_to();
