#include "file/selector.h"

DocumentInfo *get_fileinfo_from_selector(DocumentInfo *, gint) {
    return nullptr;
}
