#include "print/print.h"

void on_file_print() {}
void on_file_print_preview() {}
