// The settings-file reader on any bytes: every value it takes passes the reader's own checks,
// and whatever it cannot read keeps its default.
#include "app/config.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    gchar *font = g_strdup("Monospace 12");
    ConfigValues values = {600, 400, font, 0, 0, 0};
    config_read_bytes(reinterpret_cast<const gchar *>(data), size, &values);
    if (values.width <= 0 || values.height <= 0 || !values.fontname || !values.fontname[0] ||
        !g_utf8_validate(values.fontname, -1, nullptr) || strchr(values.fontname, '\n'))
        abort();
    g_free(values.fontname);
    return 0;
}
