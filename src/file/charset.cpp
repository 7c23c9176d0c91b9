#include "file/charset.h"

gint get_encoding_code() {
    return 0;
}
const gchar *const *get_encoding_items(gint) {
    static const gchar *const none[3] = {nullptr, nullptr, nullptr};
    return none;
}
const gchar *get_default_charset() {
    const gchar *charset = nullptr;
    g_get_charset(&charset);
    return charset;
}
const gchar *detect_charset(const gchar *) {
    return get_default_charset();
}
