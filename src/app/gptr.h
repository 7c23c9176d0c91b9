// SPDX-License-Identifier: GPL-2.0-or-later
// Owners for GLib memory: unique_ptr aliases whose deleters call the GLib release functions.
#pragma once

#include <glib-object.h>
#include <glib.h>
#include <memory>

struct GFreeDeleter {
    void operator()(void *p) const { g_free(p); }
};
struct GStrvDeleter {
    void operator()(gchar **v) const { g_strfreev(v); }
};
struct GErrorDeleter {
    void operator()(GError *e) const { g_error_free(e); }
};
struct GObjectDeleter {
    void operator()(gpointer o) const { g_object_unref(o); }
};
struct GStringDeleter {
    void operator()(GString *s) const { g_string_free(s, TRUE); }
};

using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;
using GStrvPtr = std::unique_ptr<gchar *, GStrvDeleter>;
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;
using GStringPtr = std::unique_ptr<GString, GStringDeleter>;
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectDeleter>;

// Receives a GError through its address: `GErrorOut err; f(..., err.out()); if (err) ...`.
class GErrorOut {
  public:
    GErrorOut() = default;
    // A copy would free the same error twice.
    GErrorOut(const GErrorOut &) = delete;
    GErrorOut &operator=(const GErrorOut &) = delete;
    GError **out() { return &error_; }
    GError *get() const { return error_; }
    explicit operator bool() const { return error_ != nullptr; }
    GError *operator->() const { return error_; }
    ~GErrorOut() {
        if (error_)
            g_error_free(error_);
    }
    void clear() { g_clear_error(&error_); }

  private:
    GError *error_ = nullptr;
};
