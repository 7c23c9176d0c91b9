#include "file/dnd.h"

void dnd_init(GtkWidget *) {}
