// SPDX-License-Identifier: GPL-2.0-or-later
// Owners for GLib memory: unique_ptr aliases whose deleters call the GLib release functions.
#pragma once

#include <cstddef>
#include <glib-object.h>
#include <glib.h>
#include <memory>
#include <utility>

struct GFreeDeleter {
    void operator()(void *p) const { g_free(p); }
};
struct GStrvDeleter {
    void operator()(gchar **v) const { g_strfreev(v); }
};
struct GObjectDeleter {
    void operator()(gpointer o) const { g_object_unref(o); }
};
struct GStringDeleter {
    void operator()(GString *s) const { g_string_free(s, TRUE); }
};

using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;
using GStrvPtr = std::unique_ptr<gchar *, GStrvDeleter>;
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

// A string field that owns what it holds, allocated by GLib; null for none. It reads as a
// `const gchar *`. Assigning a `gchar *` takes that allocation over (as from g_strdup), so the
// caller no longer frees it; a `const gchar *` is copied with assign(). Copying the holder
// copies the bytes, so no two holders ever free the same string. Through "..." (g_strconcat,
// a printf format) it goes as get(): clang refuses the holder itself there.
class GCharString {
  public:
    GCharString() = default;
    GCharString(const GCharString &o) : s_(g_strdup(o.s_)) {}
    GCharString(GCharString &&o) noexcept : s_(std::exchange(o.s_, nullptr)) {}
    GCharString &operator=(const GCharString &o) {
        if (this != &o)
            reset(g_strdup(o.s_));
        return *this;
    }
    GCharString &operator=(GCharString &&o) noexcept {
        std::swap(s_, o.s_);
        return *this;
    }
    GCharString &operator=(gchar *owned) {
        reset(owned);
        return *this;
    }
    GCharString &operator=(std::nullptr_t) {
        reset();
        return *this;
    }
    ~GCharString() { g_free(s_); }

    operator const gchar *() const { return s_; }
    const gchar *get() const { return s_; }
    // Holds a copy of text (null for none).
    void assign(const gchar *text) { reset(g_strdup(text)); }
    void reset(gchar *owned = nullptr) { g_free(std::exchange(s_, owned)); }

  private:
    gchar *s_ = nullptr;
};
