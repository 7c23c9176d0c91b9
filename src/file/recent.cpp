// SPDX-License-Identifier: GPL-2.0-or-later
// The desktop's list of recently used files, which the file chooser shows too.
#include "file/recent.h"

#include "base/gptr.h"
#include "base/worker.h"

#include <gio/gio.h>
#include <glib/gstdio.h>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

// The list's place and the record of one use are those of the toolkit's recent manager, which
// reads the same file (and notices when it changes). The manager would read the whole list on
// the main thread and write it back there; this is done in a worker instead, one use after the
// other, so that no two writes of this process lose each other's item.
constexpr char LIST_NAME[] = "recently-used.xbel";
constexpr char UNKNOWN_MIME_TYPE[] = "application/octet-stream";
constexpr gint64 SECONDS_PER_DAY = 60 * 60 * 24;

struct RecentUse {
    std::string uri;
    std::string app_name;
    std::string app_exec;
    gint max_age_days; // the toolkit's setting: older items are dropped (none when negative)
    RecentFailed failed;
};

std::string mime_type_of(const gchar *uri) {
    GObjectPtr<GFile> file(g_file_new_for_uri(uri));
    GObjectPtr<GFileInfo> info(g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                                 G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
    const gchar *type = info ? g_file_info_get_content_type(info.get()) : nullptr;
    GCharPtr mime(type ? g_content_type_get_mime_type(type) : nullptr);
    return mime ? mime.get() : UNKNOWN_MIME_TYPE;
}

void drop_old_items(GBookmarkFile *list, gint max_age_days) {
    const gint64 now = g_get_real_time() / G_USEC_PER_SEC;
    GStrvPtr uris(g_bookmark_file_get_uris(list, nullptr));
    for (gchar **uri = uris.get(); *uri; uri++) {
        GDateTime *modified = g_bookmark_file_get_modified_date_time(list, *uri, nullptr);
        if (modified && (now - g_date_time_to_unix(modified)) / SECONDS_PER_DAY > max_age_days)
            g_bookmark_file_remove_item(list, *uri, nullptr);
    }
}

// False with the reason when the list cannot be written.
bool record_use(const RecentUse &use, std::string &reason) {
    GCharPtr path(g_build_filename(g_get_user_data_dir(), LIST_NAME, nullptr));
    GBookmarkFile *list = g_bookmark_file_new();
    // A missing or unreadable list starts anew, as the toolkit's does.
    g_bookmark_file_load_from_file(list, path.get(), nullptr);
    const gchar *uri = use.uri.c_str();
    g_bookmark_file_set_mime_type(list, uri, mime_type_of(uri).c_str());
    g_bookmark_file_add_application(list, uri, use.app_name.c_str(), use.app_exec.c_str());
    g_bookmark_file_set_is_private(list, uri, FALSE);
    if (use.max_age_days > 0)
        drop_old_items(list, use.max_age_days);
    // A new account has no data folder yet: it is made private, as the desktop's programs do.
    g_mkdir_with_parents(g_get_user_data_dir(), 0700);
    GErrorOut error;
    const bool ok = g_bookmark_file_to_file(list, path.get(), error.out());
    if (ok)
        g_chmod(path.get(), 0600); // the list tells what the user worked on: theirs alone
    else
        reason = error->message;
    g_bookmark_file_free(list);
    return ok;
}

// Uses waiting for the one worker that writes them, one after the other, so that no two
// writes of this process lose each other's item.
struct RecentQueue {
    std::mutex lock;
    std::vector<RecentUse> waiting;
    bool writing = false;
};
RecentQueue queue;

using Failures = std::vector<std::pair<RecentFailed, std::string>>;

void write_waiting(Failures &failures) {
    for (;;) {
        RecentUse use;
        {
            std::lock_guard<std::mutex> locked(queue.lock);
            if (queue.waiting.empty()) {
                queue.writing = false;
                return;
            }
            use = std::move(queue.waiting.front());
            queue.waiting.erase(queue.waiting.begin());
        }
        std::string reason;
        if (!record_use(use, reason) && use.failed)
            failures.emplace_back(use.failed, reason);
    }
}

} // namespace

void recent_add_file(const gchar *path, gint max_age_days, RecentFailed failed) {
    g_return_if_fail(path != nullptr);
    GCharPtr uri(g_filename_to_uri(path, nullptr, nullptr));
    if (!uri || max_age_days == 0)
        return;
    const gchar *name = g_get_application_name();
    GCharPtr exec(g_strjoin(" ", g_get_prgname(), "%u", nullptr));
    {
        std::lock_guard<std::mutex> locked(queue.lock);
        queue.waiting.push_back({uri.get(), name ? name : "", exec.get(), max_age_days, failed});
        if (queue.writing)
            return;
        queue.writing = true;
    }
    // A use still being recorded when the program ends is written to the end.
    auto failures = std::make_shared<Failures>();
    worker_run(
        "recent", WORKER_FOR_PROGRAM, [failures] { write_waiting(*failures); },
        [failures] {
            for (const auto &failure : *failures)
                failure.first(failure.second.c_str());
        });
}
