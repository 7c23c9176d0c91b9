// SPDX-License-Identifier: GPL-2.0-or-later
// The commands of the Options menu: each hands the main view to the feature it switches.
#pragma once

void on_option_font();
void on_option_word_wrap();
void on_option_line_numbers();
void on_option_auto_indent();
