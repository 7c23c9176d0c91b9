// SPDX-License-Identifier: GPL-2.0-or-later
// A piece of a document's text or of its bytes on their way to a file: a zero-terminated GLib
// string as the toolkit gives it, measured where it is used (off the main thread), or bytes of
// its own.
#pragma once

#include "base/gptr.h"

#include <cstring>
#include <string>
#include <utility>

class BytePiece {
  public:
    BytePiece() = default;
    explicit BytePiece(std::string bytes) : own_(std::move(bytes)) {}
    explicit BytePiece(GCharPtr text) : held_(std::move(text)) {}

    const gchar *data() const { return held_ ? held_.get() : own_.data(); }
    gsize size() {
        if (held_ && held_len_ == std::string::npos)
            held_len_ = strlen(held_.get());
        return held_ ? held_len_ : own_.size();
    }
    // The piece's bytes, to be changed in place; a GLib string is copied into them first.
    std::string &bytes() {
        if (held_) {
            own_.assign(held_.get(), size());
            held_.reset();
            held_len_ = std::string::npos;
        }
        return own_;
    }
    // Takes other's bytes in place of its own, handing back in other the allocation of its
    // own bytes, for another use.
    void replace(std::string &other) {
        held_.reset();
        held_len_ = std::string::npos;
        own_.swap(other);
    }

  private:
    GCharPtr held_;
    gsize held_len_ = std::string::npos;
    std::string own_;
};
