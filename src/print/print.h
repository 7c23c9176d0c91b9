// Printing and print preview of the document.
#pragma once

#include <gtk/gtk.h>

void on_file_print();
void on_file_print_preview();
