// SPDX-License-Identifier: GPL-2.0-or-later
// Draft files: what is written is read back exactly, damage is told apart from a draft, and
// the listing offers only what ended processes left.
#include "file/draft.h"

#include "base/gptr.h"
#include "file/bom.h"
#include "file/draft_spool.h"
#include "support/file_size_limit.h"
#include "support/files.h"
#include "support/stamps.h"
#include "support/temp_dir.h"

#include <csignal>
#include <fstream>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A new folder, removed when the tests end.
std::string temp_folder() {
    return lasting_temp_dir("vellit-draft-XXXXXX");
}

void put_bytes(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A stamp of our own id with another start time: a process that has ended.
ProcessStamp dead_stamp(guint64 delta = 1) {
    ProcessStamp stamp = statedir_own_stamp();
    stamp.start_time += delta;
    return stamp;
}

// A child that stays alive until killed; its stamp comes back through a pipe.
struct LiveChild {
    pid_t pid = -1;
    ProcessStamp stamp;
    LiveChild() {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            const ProcessStamp own = statedir_own_stamp();
            if (write(fds[1], &own, sizeof own) != sizeof own)
                _exit(1);
            pause();
            _exit(0);
        }
        close(fds[1]);
        if (read(fds[0], &stamp, sizeof stamp) != sizeof stamp)
            stamp = ProcessStamp();
        close(fds[0]);
    }
    ~LiveChild() {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
};

std::vector<std::string> names_in(const std::string &folder) {
    const std::set<std::string> names = folder_names(folder);
    return std::vector<std::string>(names.begin(), names.end());
}

TEST(Draft, RecordAndTextReadBackExactly) {
    DraftMeta untitled;
    untitled.time = 1766300000;
    DraftMeta named;
    named.has_path = true;
    // A file name may hold any byte but '/' and NUL, a line feed and '%' included.
    named.path = "/tmp/a b/x%41\n\xff\xfe.txt";
    named.has_charset = true;
    named.charset = "ISO-8859-15";
    named.forced = 1;
    named.lineend = 23;
    named.bom = BOM_UTF16LE;
    named.lossy = 1;
    named.cursor = 3;
    named.time = 42;
    named.kept_lineends = true;
    // The file as it was read, so that a recovery tells another program's change.
    const std::string base_file = temp_folder() + "/base.txt";
    put_bytes(base_file, "as read\n");
    disk_state_take(&named.base, base_file.c_str(), "as read\n", 8);
    const struct Case {
        const char *what;
        DraftMeta meta;
        std::vector<std::string> pieces;
    } cases[] = {
        {"untitled, empty", untitled, {}},
        {"named, in pieces", named, {"l\xC3\xA4ng", "\n\ntext=1\n", "", "end"}},
        {"text that looks like a record", untitled, {"vellit draft 1\nlength=0\n\n"}},
    };
    const std::string dir = temp_folder();
    OpenFolder folder(dir);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(draft_write(folder, dead_stamp(), c.meta, c.pieces, true, nullptr));
        const StateFile file = draft_file_for(folder, dead_stamp());
        DraftMeta meta;
        std::string text;
        ASSERT_TRUE(draft_read(file, &meta, &text, nullptr));
        std::string want;
        for (const std::string &p : c.pieces)
            want += p;
        EXPECT_EQ(text, want);
        for (DraftMeta *m : {&meta}) {
            EXPECT_EQ(m->has_path, c.meta.has_path);
            EXPECT_EQ(m->path, c.meta.path);
            EXPECT_EQ(m->has_charset, c.meta.has_charset);
            EXPECT_EQ(m->charset, c.meta.charset);
            EXPECT_EQ(m->forced, c.meta.forced);
            EXPECT_EQ(m->lineend, c.meta.lineend);
            EXPECT_EQ(m->bom, c.meta.bom);
            EXPECT_EQ(m->lossy, c.meta.lossy);
            EXPECT_EQ(m->cursor, c.meta.cursor);
            EXPECT_EQ(m->time, c.meta.time);
            EXPECT_EQ(m->kept_lineends, c.meta.kept_lineends);
            ASSERT_EQ(m->base.known, c.meta.base.known);
        }
        if (c.meta.base.known) {
            EXPECT_EQ(disk_state_check(&meta.base, base_file.c_str(), DISK_SINCE_LOADED),
                      DISK_SAME);
            put_bytes(base_file, "version 2\n");
            EXPECT_EQ(disk_state_check(&meta.base, base_file.c_str(), DISK_SINCE_LOADED),
                      DISK_CHANGED);
            put_bytes(base_file, "as read\n");
        }
        DraftMeta only;
        ASSERT_TRUE(draft_read_meta(file, &only, nullptr));
        EXPECT_EQ(only.path, c.meta.path);
        GStatBuf st;
        ASSERT_EQ(g_stat(file.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    // Nothing but the draft itself is left: the temporary files were renamed.
    EXPECT_EQ(names_in(dir).size(), 1u);
}

TEST(Draft, DamageIsReportedNotRead) {
    const std::string dir = temp_folder();
    OpenFolder folder(dir);
    DraftMeta meta;
    ASSERT_TRUE(draft_write(folder, dead_stamp(), meta, {"good text"}, false, nullptr));
    const std::string good = file_bytes(draft_file_for(folder, dead_stamp()).path());
    const size_t text_at = good.find("\n\n") + 2;
    const struct Case {
        const char *what;
        std::string bytes;
        bool record_readable;
    } cases[] = {
        {"cut short", good.substr(0, good.size() - 3), true},
        {"bytes added", good + "more", true},
        {"text not UTF-8", good.substr(0, text_at) + "good te\xff\xfe", true},
        {"empty file", "", false},
        {"other format", "vellit draft 2\n" + good.substr(15), false},
        {"no end of record", good.substr(0, text_at - 1), false},
        {"bad line ending", "vellit draft 1\nlineend=12\nlength=0\n\n", false},
        {"no length", "vellit draft 1\ntime=5\n\n", false},
        {"bad number", "vellit draft 1\ncursor=-1\nlength=0\n\n", false},
        {"bad lossy flag", "vellit draft 1\nlossy=2\nlength=0\n\n", false},
        {"empty path", "vellit draft 1\npath=\nlength=0\n\n", false},
        {"longest length", "vellit draft 1\nlength=9223372036854775807\n\ntext", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const StateFile file = folder.file("damaged.draft");
        put_bytes(file.path(), c.bytes);
        DraftMeta m;
        std::string text;
        GErrorOut error;
        EXPECT_FALSE(draft_read(file, &m, &text, error.out()));
        ASSERT_TRUE(error);
        EXPECT_NE(std::string(error->message).find("damaged.draft"), std::string::npos);
        EXPECT_EQ(draft_read_meta(file, &m, nullptr), c.record_readable);
        // The check before the offer finds what reading finds.
        EXPECT_FALSE(draft_check(file, &m, nullptr));
    }
    DraftMeta good_meta;
    EXPECT_TRUE(draft_check(draft_file_for(folder, dead_stamp()), &good_meta, nullptr));
    // A later field is passed over, so a newer draft's text is still read.
    put_bytes(dir + "/newer.draft", "vellit draft 1\nmood=calm\nlength=2\n\nok");
    DraftMeta m;
    std::string text;
    EXPECT_TRUE(draft_read(folder.file("newer.draft"), &m, &text, nullptr));
    EXPECT_EQ(text, "ok");
    // A draft written before marks were kept has none; a mark of a later version is left off.
    for (const char *record : {"", "bom=UTF-7\n"}) {
        put_bytes(dir + "/older.draft",
                  std::string("vellit draft 1\ncharset=UTF-16LE\n") + record + "length=2\n\nok");
        ASSERT_TRUE(draft_read(folder.file("older.draft"), &m, &text, nullptr)) << record;
        EXPECT_EQ(m.bom, BOM_NONE) << record;
        EXPECT_EQ(m.lossy, 0) << record;
    }
}

TEST(Draft, OnlyEndedProcessesDraftsAreListed) {
    const std::string dir = temp_folder();
    OpenFolder folder(dir);
    LiveChild live;
    ASSERT_TRUE(statedir_stamp_alive(live.stamp));
    // Killed, but not yet reaped by its parent: ended all the same.
    WaitingProcess zombie;
    zombie.end_unreaped();
    DraftMeta meta;
    for (const ProcessStamp &owner :
         {statedir_own_stamp(), live.stamp, dead_stamp(1), zombie.stamp()})
        ASSERT_TRUE(draft_write(folder, owner, meta, {"x"}, false, nullptr));
    const std::string dead_temp = draft_file_for(folder, dead_stamp(2)).path() + ".Ab12Cd";
    const std::string live_temp = draft_file_for(folder, live.stamp).path() + ".Ab12Cd";
    for (const std::string &f :
         {dead_temp, live_temp, dir + "/notes.txt", dir + "/junk.draft", dir + "/1-2.damaged"})
        put_bytes(f, "x");

    std::vector<DraftEntry> orphans = draft_list_orphans(folder);
    ASSERT_EQ(orphans.size(), 2u);
    if (orphans[0].owner == zombie.stamp())
        std::swap(orphans[0], orphans[1]);
    EXPECT_EQ(orphans[0].file.name, draft_file_for(folder, dead_stamp(1)).name);
    EXPECT_EQ(orphans[0].owner, dead_stamp(1));
    EXPECT_EQ(orphans[1].owner, zombie.stamp());
    // An ended process's unfinished write is cleared away; a live one's is left alone.
    EXPECT_FALSE(g_file_test(dead_temp.c_str(), G_FILE_TEST_EXISTS));
    EXPECT_TRUE(g_file_test(live_temp.c_str(), G_FILE_TEST_EXISTS));
}

// Only regular files of the user's own are drafts: a FIFO under a draft's name would block the
// start, and another user's file is not taken for the user's text.
TEST(Draft, OnlyTheUsersRegularFilesAreRead) {
    OpenFolder folder(temp_folder());
    const StateFile fifo = draft_file_for(folder, dead_stamp(1));
    ASSERT_EQ(mkfifo(fifo.path().c_str(), 0600), 0);
    EXPECT_TRUE(draft_list_orphans(folder).empty());
    DraftMeta meta;
    std::string text;
    EXPECT_FALSE(draft_read(fifo, &meta, &text, nullptr));
    EXPECT_FALSE(draft_read_meta(fifo, &meta, nullptr));
    if (geteuid() == 0) {
        ASSERT_TRUE(draft_write(folder, dead_stamp(2), meta, {"planted"}, false, nullptr));
        const StateFile planted = draft_file_for(folder, dead_stamp(2));
        ASSERT_EQ(chown(planted.path().c_str(), 65534, 65534), 0);
        EXPECT_FALSE(draft_read(planted, &meta, &text, nullptr));
    }
}

TEST(Draft, AdoptedSetAsideAndRemoved) {
    const std::string dir = temp_folder();
    OpenFolder folder(dir);
    DraftMeta meta;
    ASSERT_TRUE(draft_write(folder, dead_stamp(1), meta, {"one"}, false, nullptr));
    ASSERT_TRUE(draft_write(folder, dead_stamp(2), meta, {"two"}, false, nullptr));
    std::vector<DraftEntry> orphans = draft_list_orphans(folder);
    ASSERT_EQ(orphans.size(), 2u);
    // Written within the same tick of the clock, the two may come in either order.
    if (orphans[0].owner == dead_stamp(2))
        std::swap(orphans[0], orphans[1]);

    ASSERT_TRUE(draft_adopt(orphans[0], statedir_own_stamp(), nullptr));
    const StateFile aside = draft_set_aside(orphans[1].file, nullptr);
    ASSERT_FALSE(aside.empty());
    const std::string aside_bytes = file_bytes(aside.path());
    EXPECT_EQ(aside_bytes.substr(aside_bytes.size() - 3), "two");
    EXPECT_TRUE(draft_list_orphans(folder).empty());
    // A second draft set aside from the same process keeps the first.
    ASSERT_TRUE(draft_write(folder, dead_stamp(2), meta, {"again"}, false, nullptr));
    const StateFile second = draft_set_aside(draft_file_for(folder, dead_stamp(2)), nullptr);
    EXPECT_NE(second.name, aside.name);
    EXPECT_TRUE(g_file_test(aside.path().c_str(), G_FILE_TEST_EXISTS));

    std::string text;
    ASSERT_TRUE(draft_read(draft_file_for(folder, statedir_own_stamp()), &meta, &text, nullptr));
    EXPECT_EQ(text, "one");
    EXPECT_TRUE(draft_remove(folder, statedir_own_stamp()));
    EXPECT_TRUE(draft_remove(folder, statedir_own_stamp())); // nothing left is fine
    EXPECT_EQ(names_in(dir).size(), 2u);                     // the two set aside
}

// A file-size limit makes the write fail part-way, as a full disk would.
TEST(Draft, WriteFailureLeavesNothing) {
    const std::string dir = temp_folder();
    OpenFolder folder(dir);
    GErrorOut error;
    bool written;
    {
        FileSizeLimit limit(64);
        written = draft_write(folder, dead_stamp(), DraftMeta(), {std::string(1000, 'x')}, true,
                              error.out());
    }
    EXPECT_FALSE(written);
    ASSERT_TRUE(error);
    EXPECT_NE(std::string(error->message).find(g_strerror(EFBIG)), std::string::npos);
    EXPECT_TRUE(names_in(dir).empty());
}

// Pieces written away as they came, then made into the draft with their edits: the draft reads
// back as the text the edits made, and nothing but the temporary file is in the folder.
TEST(Draft, SpooledPiecesAndTheirEdits) {
    const std::string dir = temp_folder();
    OpenFolder folder(dir);
    GErrorOut error;
    DraftSpool spool;
    ASSERT_TRUE(spool.open(folder, dead_stamp(), error.out()));
    for (const char *text : {"one \xC3\xA4\n", "two\n", "three \xE2\x82\xAC\n", ""}) {
        BytePiece piece{std::string(text)};
        ASSERT_TRUE(spool.add(piece, error.out()));
    }
    EXPECT_TRUE(names_in(dir).empty()) << "the spool has a name";
    DraftMeta meta;
    meta.cursor = 7;
    const std::vector<PieceEdit> edits = {
        {2, 0, 0, "3: "}, {0, 4, 1, "\xC3\xB6"}, {1, 0, 4, ""}, {2, 3, 0, "\xF0\x9F\x98\x80"},
        {3, 0, 0, "end"}, {0, 0, 0, "1: "},
    };
    const StateFile temp = spool.write_draft(meta, edits, error.out());
    ASSERT_FALSE(temp.empty()) << error->message;
    EXPECT_EQ(names_in(dir).size(), 1u);
    ASSERT_TRUE(draft_commit(temp, error.out()));
    DraftMeta read;
    std::string text;
    ASSERT_TRUE(draft_read(draft_file_for(folder, dead_stamp()), &read, &text, error.out()))
        << error->message;
    EXPECT_EQ(text, "1: one \xC3\xB6\n3: \xF0\x9F\x98\x80three \xE2\x82\xAC\nend");
    EXPECT_EQ(read.cursor, 7);
}

// A write that fails part-way, into the spool or into the draft, leaves nothing.
TEST(Draft, SpoolFailureLeavesNothing) {
    for (bool in_draft : {false, true}) {
        SCOPED_TRACE(in_draft);
        const std::string dir = temp_folder();
        OpenFolder folder(dir);
        GErrorOut error;
        DraftSpool spool;
        ASSERT_TRUE(spool.open(folder, dead_stamp(), error.out()));
        StateFile temp;
        {
            FileSizeLimit limit(in_draft ? 1550 : 600); // the draft is its record and 1500 bytes
            bool added = true;
            for (int i = 0; i < 3 && added; i++) {
                BytePiece piece{std::string(500, 'x')};
                added = spool.add(piece, error.out());
            }
            EXPECT_EQ(added, in_draft);
            if (added)
                temp = spool.write_draft(DraftMeta(), {}, error.out());
        }
        EXPECT_TRUE(temp.empty());
        ASSERT_TRUE(error);
        EXPECT_NE(std::string(error->message).find(g_strerror(EFBIG)), std::string::npos);
        EXPECT_TRUE(names_in(dir).empty());
    }
}

} // namespace
