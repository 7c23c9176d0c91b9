#include "file/lineend.h"

gint detect_line_ending(const gchar *) {
    return 10;
}
void convert_line_ending_to_lf(gchar *) {}
void convert_line_ending(gchar **, gint) {}
