// SPDX-License-Identifier: GPL-2.0-or-later
// Draft records on any bytes: reading never fails unsafely, and whatever reads as a draft is
// written back and read again unchanged.
#include "file/draft.h"

#include "check.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <cstring>

namespace {

// Removed when the fuzzer ends its run (one that finds a fault leaves it).
const StateFolder &folder() {
    static const TempDir dir("vellit-draft-fuzz-XXXXXX");
    static const StateFolder held = statedir_open_folder(dir.path(), nullptr);
    return held;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const gchar *bytes = reinterpret_cast<const gchar *>(data);
    DraftMeta meta, only;
    std::string text;
    const bool whole = draft_parse(bytes, size, "fuzz", &meta, &text, nullptr);
    const bool record = draft_parse(bytes, size, "fuzz", &only, nullptr, nullptr);
    check(!whole || record);
    if (!whole)
        return 0;
    check(g_utf8_validate(text.data(), gssize(text.size()), nullptr));
    ProcessStamp owner{1, 1};
    check(draft_write(folder(), owner, meta, {text}, false, nullptr));
    DraftMeta again;
    std::string text_again;
    check(draft_read(draft_file_for(folder(), owner), &again, &text_again, nullptr));
    check(text_again == text && again.has_path == meta.has_path && again.path == meta.path &&
          again.has_charset == meta.has_charset && again.charset == meta.charset &&
          again.forced == meta.forced && again.lineend == meta.lineend &&
          again.cursor == meta.cursor && again.time == meta.time &&
          again.kept_lineends == meta.kept_lineends && again.base.known == meta.base.known);
    // The file's state as read comes back whole, so that its change is told after a recovery.
    if (meta.base.known)
        check(memcmp(again.base.digest, meta.base.digest, sizeof meta.base.digest) == 0 &&
              again.base.loaded.exists == meta.base.loaded.exists &&
              (!meta.base.loaded.exists ||
               (again.base.loaded.size == meta.base.loaded.size &&
                again.base.loaded.ino == meta.base.loaded.ino &&
                again.base.loaded.mtime.tv_nsec == meta.base.loaded.mtime.tv_nsec)));
    return 0;
}
