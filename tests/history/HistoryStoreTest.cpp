/*
 * Drives HistoryStore on SQLite files in scratch folders through migration, listing, pruning,
 * paging, damage, a read-only file and several processes writing at once. Where a test needs a
 * state the store would not leave behind, or must look at the file without the store touching it,
 * it opens the database with plain sqlite3 calls. An upload takes two calls: add() stores a
 * pending row and returns its id, and finishUpload() with that id settles it as done or failed;
 * restartUpload() makes it pending again.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "history/HistoryStore.h"
#include "tests/fixtures/ScratchFolder.h"
#include "tests/fixtures/Unprivileged.h"

namespace {

// The host is filled in just for rows that have an upload, so a plain capture can be checked to
// come back with an empty one. Times are milliseconds, and the tests pass small numbers because
// the order is all that matters to most of them.
HistoryRow capture(const std::string& file, std::int64_t takenAt, UploadState upload = UploadState::None)
{
    HistoryRow r;
    r.takenAt = takenAt;
    r.file = file;
    r.format = "jpeg";
    r.bytes = 1234;
    r.width = 640;
    r.height = 480;
    r.trigger = "hotkey";
    r.area = "screen";
    r.upload = upload;
    if (upload != UploadState::None) r.host = "shelf";
    return r;
}

// A database left at `version` by the steps of that time, with one row when
// the table exists, as an older program would have left it.
void makeDatabaseAt(const std::string& path, int version)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // No migration steps exist beyond the current version, so a newer database is imitated by its
    // version number alone and holds no table.
    if (version > kHistorySchemaVersion) {
        sqlite3_exec(db, ("PRAGMA user_version = " + std::to_string(version)).c_str(), nullptr, nullptr, nullptr);
    } else {
        migrateHistory(db, version);
        // Version 0 has no captures table yet, so a row can be put in from version 1 on. It is
        // written as plain SQL because add() belongs to a store, and opening one would migrate the
        // file first.
        if (version >= 1) {
            ASSERT_EQ(sqlite3_exec(db,
                                   "INSERT INTO captures (taken_at, file, format, upload, host, link) VALUES "
                                   "(1000, '/old.jpg', 'jpeg', 'done', 'h', 'https://h/old')",
                                   nullptr, nullptr, nullptr),
                      SQLITE_OK);
        }
    }
    sqlite3_close(db);
}

// Reads the version over a connection of its own: opening a HistoryStore would migrate an older
// file or throw on a newer one, and so hide what is on disk.
int versionOf(const std::string& path)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    const int v = historySchemaVersion(db);
    sqlite3_close(db);
    return v;
}

// Drops the file type bits and keeps the permissions. A file that is not there gives 0, which
// cannot be mistaken for the 0600 expected below.
mode_t modeOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

TEST(HistorySchema, EveryOlderVersionIsBroughtUpToDateAndKeepsItsRows)
{
    struct Case {
        int start;
        bool hasRow;
    };
    for (const Case c : {Case{0, false}, Case{1, true}, Case{2, true}}) {
        SCOPED_TRACE(c.start);
        ScratchFolder dir;
        const std::string path = dir / "history.sqlite3";
        makeDatabaseAt(path, c.start);
        {
            // Opening the store is what migrates. The block closes it again before versionOf()
            // looks at the file.
            HistoryStore store(path);
            const auto rows = store.newest(10);
            ASSERT_EQ(rows.size(), c.hasRow ? 1u : 0u);
            if (c.hasRow) {
                EXPECT_EQ(rows[0].file, "/old.jpg");
                EXPECT_EQ(rows[0].upload, UploadState::Done);
                EXPECT_EQ(rows[0].link, "https://h/old");
            }
            // The table takes every field after the migration.
            const std::int64_t id = store.add(capture("/new.jpg", 2000));
            EXPECT_EQ(store.find(id)->width, 640);
            // Pruning by time (the last step's index) works on old rows too.
            EXPECT_EQ(store.prune(1, 1000 + 86'400'000 + 1), c.hasRow ? 1 : 0);
        }
        EXPECT_EQ(versionOf(path), kHistorySchemaVersion);
    }
}

TEST(HistorySchema, ANewerDatabaseIsRefusedAndLeftAsItIs)
{
    ScratchFolder dir;
    const std::string path = dir / "history.sqlite3";
    makeDatabaseAt(path, kHistorySchemaVersion + 5);
    // The braces matter: with parentheses the statement inside the macro would declare a variable
    // named path instead of opening the store.
    EXPECT_THROW(HistoryStore{path}, HistoryError);
    EXPECT_EQ(versionOf(path), kHistorySchemaVersion + 5);
}

TEST(HistoryStore, IsCreatedPrivateInWalMode)
{
    ScratchFolder dir;
    const std::string path = dir / "config/history.sqlite3";  // its folder is made too
    // With this mask a file made with ordinary permissions would be readable by others, so a mode
    // of 0600 has to come from the store and not from the environment of the test run. The mask
    // belongs to the whole process, hence it is put back afterwards.
    const mode_t old = ::umask(022);
    {
        HistoryStore store(path);
        store.add(capture("/a.jpg", 1));
    }
    ::umask(old);
    EXPECT_EQ(modeOf(path), 0600u);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* s = nullptr;
    // WAL mode is recorded in the database file itself, so a new connection reports it after the
    // store has closed.
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &s, nullptr);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "wal");
    sqlite3_finalize(s);
    sqlite3_close(db);
}

TEST(HistoryStore, RowsTellTheirUploadAndListNewestFirst)
{
    ScratchFolder dir;
    HistoryStore store(dir / "history.sqlite3");
    const std::int64_t plain = store.add(capture("/1.bmp", 100));
    const std::int64_t ok = store.add(capture("/2.jpg", 200, UploadState::Pending));
    const std::int64_t bad = store.add(capture("/3.jpg", 300, UploadState::Pending));
    const std::int64_t killed = store.add(capture("/4.jpg", 400, UploadState::Pending));
    // The outcome's values are, in order, link, thumbnail, deletion link, error and milliseconds.
    // This one has no error and ends as Done; the next has an error and no link and ends as
    // Failed.
    store.finishUpload(ok, {"https://h/2", "https://h/t/2", "https://h/del/2", "", 250});
    store.finishUpload(bad, {"", "", "", "Socket Error # 10061\r\nConnection refused.", 3});

    // A limit of -1 lists all rows. The row with id `killed` never gets a finishUpload(), so it
    // must still read Pending, with the host it was added with.
    const auto rows = store.newest(-1);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].id, killed);
    EXPECT_EQ(rows[0].upload, UploadState::Pending);
    EXPECT_EQ(rows[0].host, "shelf");
    EXPECT_EQ(rows[1].upload, UploadState::Failed);
    EXPECT_EQ(rows[1].error, "Socket Error # 10061\r\nConnection refused.");
    EXPECT_EQ(rows[2].upload, UploadState::Done);
    EXPECT_EQ(rows[2].link, "https://h/2");
    EXPECT_EQ(rows[2].thumbnail, "https://h/t/2");
    EXPECT_EQ(rows[2].deletion, "https://h/del/2");
    EXPECT_EQ(rows[2].uploadMilliseconds, 250);
    EXPECT_EQ(rows[3].id, plain);
    EXPECT_EQ(rows[3].upload, UploadState::None);
    EXPECT_EQ(rows[3].host, "");

    EXPECT_EQ(store.newest(2).size(), 2u);
    EXPECT_FALSE(store.find(killed + 100));
    // clear() returns how many rows it removed.
    EXPECT_EQ(store.clear(), 4);
    EXPECT_TRUE(store.newest(10).empty());
    // An id once shown is never given to another capture.
    EXPECT_GT(store.add(capture("/5.jpg", 500)), killed);
}

TEST(HistoryStore, KeepsRowsForTheDaysAsked)
{
    constexpr std::int64_t day = 86'400'000;
    // The current time is handed to prune(), so the result does not depend on the clock.
    const std::int64_t now = 100 * day;
    struct Case {
        int keepDays;
        size_t left;
    };
    // The rows are 10 days, 3 days and half a day old. Keeping 1 day leaves the last, keeping 5
    // leaves two, and zero or a negative number of days removes nothing.
    for (const Case c : {Case{0, 3}, Case{1, 1}, Case{5, 2}, Case{-3, 3}}) {
        SCOPED_TRACE(c.keepDays);
        ScratchFolder dir;
        HistoryStore store(dir / "history.sqlite3");
        for (const std::int64_t age : {10 * day, 3 * day, day / 2}) store.add(capture("/x.jpg", now - age));
        store.prune(c.keepDays, now);
        EXPECT_EQ(store.newest(-1).size(), c.left);
    }
}

// Each one-shot capture opens the database alone and reads its whole log
// back first: after hundreds of captures the log must still be short, and
// every row in the database.
TEST(HistoryStore, TheLogStaysShortAcrossManyShortLivedWriters)
{
    ScratchFolder dir;
    const std::string path = dir / "history.sqlite3";
    constexpr int kCaptures = 300;
    // The temporary store is destroyed at the end of each statement, so every round opens the
    // database, adds one row and closes it, like a one-shot capture.
    for (int i = 0; i < kCaptures; ++i) HistoryStore(path).add(capture("/" + std::to_string(i) + ".jpg", i));
    struct stat st {};
    // SQLite by default deletes the log when the last connection closes. Finding it here means the
    // store leaves it in place, which is why its size has to be bounded.
    ASSERT_EQ(::stat((path + "-wal").c_str(), &st), 0);
    EXPECT_LE(st.st_size, 512 * 1024);
    HistoryStore store(path);
    EXPECT_EQ(store.newest(-1).size(), size_t(kCaptures));
    EXPECT_EQ(store.integrityCheck(), "ok");
}

TEST(HistoryStore, ADamagedOrReadOnlyDatabaseRaisesInsteadOfLosingRows)
{
    ScratchFolder dir;
    const std::string damaged = dir / "damaged.sqlite3";
    writeFile(damaged, std::string(8192, 'x'));
    EXPECT_THROW(HistoryStore{damaged}, HistoryError);
    // The refused file must keep its bytes: being replaced by a fresh database would destroy
    // whatever could still be recovered.
    EXPECT_EQ(readFile(damaged), std::string(8192, 'x'));

    const std::string readOnly = dir / "readonly.sqlite3";
    {
        HistoryStore(readOnly).add(capture("/kept.jpg", 1));
    }
    ::chmod(readOnly.c_str(), 0444);
    ::chmod(dir.path().c_str(), 0755);
    // Root ignores permission bits, so the attempt has to run as an ordinary user. That user can
    // reach the file through the 0755 folder but can write neither the file nor the folder. The
    // result comes back as a word for the parent test to compare.
    EXPECT_EQ(asUnprivilegedUser([&] {
                  try {
                      HistoryStore(readOnly).add(capture("/lost.jpg", 2));
                      return std::string("added");
                  } catch (const HistoryError&) {
                      return std::string("raised");
                  }
              }),
              "raised");
    ::chmod(readOnly.c_str(), 0600);
    // Writable again, the database must hold the first row and no trace of the second.
    const auto rows = HistoryStore(readOnly).newest(-1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].file, "/kept.jpg");
}

TEST(HistoryStore, ConcurrentWritersLoseNoRow)
{
    // Four processes (the tray program and three launchers) each add rows
    // and finish uploads as fast as they can, on a database none has opened
    // yet: creation and migration race too.
    ScratchFolder dir;
    const std::string path = dir / "history.sqlite3";
    constexpr int kWriters = 4, kRows = 40;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        // Each child opens its own store after the fork, and the parent opens none until all have
        // ended, because an SQLite connection must not be carried across a fork.
        const pid_t pid = fork();
        if (pid == 0) {
            try {
                HistoryStore store(path);
                for (int i = 0; i < kRows; ++i) {
                    const auto id = store.add(capture("/w" + std::to_string(w), i, UploadState::Pending));
                    store.finishUpload(id, {"https://h/" + std::to_string(id), "", "", "", 1});
                }
            } catch (const std::exception& e) {
                std::fprintf(stderr, "writer %d: %s\n", w, e.what());
                _exit(1);
            }
            // Leaves without returning into the test runner, which would otherwise go on running
            // in the child as well. The store is already closed, since its scope ended with the
            // try block.
            _exit(0);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A child ended by a signal counts as a failure too, not just one that reports an
        // exception with code 1.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    HistoryStore store(path);
    const auto rows = store.newest(-1);
    EXPECT_EQ(rows.size(), size_t(kWriters * kRows));
    // Each link was built from the id that add() returned to its writer. A mismatch would mean
    // that a writer was given, or finished, another one's row; the count of 160 alone would not
    // show that.
    for (const HistoryRow& r : rows) EXPECT_EQ(r.link, "https://h/" + std::to_string(r.id));
    EXPECT_EQ(store.integrityCheck(), "ok");
}

TEST(HistoryStore, PagesStayPutWhileCapturesAreAddedAndAnUploadCanStartAgain)
{
    ScratchFolder dir;
    HistoryStore store(dir / "history.sqlite3");
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 5; ++i) ids.push_back(store.add(capture("/" + std::to_string(i) + ".jpg", i)));
    auto idsOf = [](const std::vector<HistoryRow>& rows) {
        std::vector<std::int64_t> v;
        for (const HistoryRow& r : rows) v.push_back(r.id);
        return v;
    };
    // The largest possible id stands for "from the top", so the first page needs no separate call.
    const auto first = store.olderThan(std::numeric_limits<std::int64_t>::max(), 2);
    EXPECT_EQ(idsOf(first), (std::vector<std::int64_t>{ids[4], ids[3]}));
    const std::int64_t added = store.add(capture("/new.jpg", 9));
    // The next page follows the last row shown, whatever came in on top.
    EXPECT_EQ(idsOf(store.olderThan(first.back().id, 2)), (std::vector<std::int64_t>{ids[2], ids[1]}));
    // One row for a page of two: the oldest has been reached.
    EXPECT_EQ(idsOf(store.olderThan(ids[1], 2)), (std::vector<std::int64_t>{ids[0]}));
    EXPECT_EQ(idsOf(store.newerThan(ids[4])), (std::vector<std::int64_t>{added}));
    EXPECT_TRUE(store.newerThan(added).empty());

    // A failed upload started again forgets its error and says it is under way.
    const std::int64_t failed = store.add(capture("/f.jpg", 10, UploadState::Pending));
    store.finishUpload(failed, {"", "", "", "Connection refused.", 40});
    // The second upload may go to another host, so the row takes the new name along with its
    // pending state.
    store.restartUpload(failed, "other.sxcu");
    const auto row = store.find(failed);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->upload, UploadState::Pending);
    EXPECT_EQ(row->host, "other.sxcu");
    EXPECT_EQ(row->error, "");
    store.finishUpload(failed, {"https://h/f", "", "https://h/del/f", "", 30});
    EXPECT_EQ(store.find(failed)->upload, UploadState::Done);
    EXPECT_EQ(store.find(failed)->deletion, "https://h/del/f");
}
