// Translation macros of the text domain "vellit".
#pragma once

#include <glib/gi18n-lib.h>
