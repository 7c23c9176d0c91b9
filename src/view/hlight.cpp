#include "view/hlight.h"

void hlight_init(GtkTextBuffer *) {}
gint hlight_check_searched() {
    return 0;
}
gint hlight_toggle_searched(GtkTextBuffer *) {
    return 0;
}
