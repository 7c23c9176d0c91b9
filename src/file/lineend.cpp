// SPDX-License-Identifier: GPL-2.0-or-later
// Line-ending styles: detection, normalisation to LF, and conversion back for saving.
#include "file/lineend.h"

#include <cstring>

gint detect_line_ending(const gchar *text) {
    g_return_val_if_fail(text != nullptr, LINEEND_LF);
    const gchar *p = strpbrk(text, "\r\n");
    if (!p || *p == '\n')
        return LINEEND_LF;
    return p[1] == '\n' ? LINEEND_CR_LF : LINEEND_CR;
}

void convert_line_ending_to_lf(gchar *text) {
    g_return_if_fail(text != nullptr);
    gchar *src = strchr(text, '\r');
    if (!src)
        return;
    // Everything before the first CR stays where it is.
    gchar *dst = src;
    while (*src) {
        if (*src == '\r') {
            *dst++ = '\n';
            src += src[1] == '\n' ? 2 : 1;
        } else {
            *dst++ = *src++;
        }
    }
    *dst = '\0';
}

void convert_line_ending(gchar **text, gint lineend) {
    g_return_if_fail(text != nullptr && *text != nullptr);
    if (lineend == LINEEND_CR) {
        for (gchar *p = strchr(*text, '\n'); p; p = strchr(p + 1, '\n'))
            *p = '\r';
    } else if (lineend == LINEEND_CR_LF) {
        gsize len = strlen(*text), lines = 0;
        for (const gchar *p = strchr(*text, '\n'); p; p = strchr(p + 1, '\n'))
            lines++;
        gchar *out = static_cast<gchar *>(g_malloc(len + lines + 1));
        gchar *dst = out;
        for (const gchar *src = *text; *src; src++) {
            if (*src == '\n')
                *dst++ = '\r';
            *dst++ = *src;
        }
        *dst = '\0';
        g_free(*text);
        *text = out;
    }
}

gboolean lineend_is_mixed(const gchar *text, gint lineend) {
    g_return_val_if_fail(text != nullptr, FALSE);
    // Whole-text scans for the one byte that breaks the style: the text may be large.
    const gchar *end = text + strlen(text);
    if (lineend == LINEEND_CR)
        return memchr(text, '\n', end - text) != nullptr;
    if (lineend != LINEEND_CR_LF)
        return memchr(text, '\r', end - text) != nullptr;
    for (auto p = static_cast<const gchar *>(memchr(text, '\n', end - text)); p;
         p = static_cast<const gchar *>(memchr(p + 1, '\n', end - p - 1)))
        if (p == text || p[-1] != '\r')
            return TRUE;
    for (auto p = static_cast<const gchar *>(memchr(text, '\r', end - text)); p;
         p = static_cast<const gchar *>(memchr(p + 1, '\r', end - p - 1)))
        if (p[1] != '\n')
            return TRUE;
    return FALSE;
}

const gchar *lineend_break(gint lineend) {
    switch (lineend) {
    case LINEEND_CR:
        return "\r";
    case LINEEND_CR_LF:
        return "\r\n";
    default:
        return "\n";
    }
}
