// The writer thread: a caller is never held up by a database another
// process holds locked, and a capture's upload result still lands on its
// row, after it, once the lock is gone.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <sqlite3.h>

#include "history/HistoryStore.h"
#include "history/HistoryWriter.h"
#include "tests/fixtures/ScratchFolder.h"

namespace {

// What the writer reported, for a test to wait on.
struct Reports {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<HistoryWriter::Written> seen;

    void add(const HistoryWriter::Written& w)
    {
        std::lock_guard lock(mutex);
        seen.push_back(w);
        changed.notify_all();
    }
    std::vector<HistoryWriter::Written> waitFor(size_t n)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return seen.size() >= n; });
        return seen;
    }
    size_t count()
    {
        std::lock_guard lock(mutex);
        return seen.size();
    }
};

}  // namespace

TEST(HistoryWriter, ACallerIsNotHeldUpByALockedDatabaseAndTheUploadLandsOnItsRow)
{
    ScratchFolder dir;
    const std::string path = dir / "history.sqlite3";
    writeFile(dir / "shot.jpg", "\xff\xd8\xff\xd9");
    HistoryStore(path).add({});  // exists, with one older row

    // Another process's write lock, held until the calls below have returned.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    Reports reports;
    {
        HistoryWriter writer(path, [&](const HistoryWriter::Written& w) { reports.add(w); });
        const auto ticket = writer.recordCapture({dir / "shot.jpg", "hotkey", "screen", "shelf.sxcu", 0});
        writer.recordUpload(ticket, {"https://h/f/1", "", "https://h/del/1", "", 120});
        // Both calls returned while the lock is held: nothing is written yet.
        EXPECT_EQ(reports.count(), 0u);
        ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        const auto seen = reports.waitFor(2);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].ticket, ticket);
        EXPECT_EQ(seen[0].problem, "");
        EXPECT_EQ(seen[1].ticket, ticket);
        EXPECT_EQ(seen[1].id, seen[0].id);
    }
    sqlite3_close(other);
    const auto rows = HistoryStore(path, false).newest(-1);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].file, dir / "shot.jpg");
    EXPECT_EQ(rows[0].upload, UploadState::Done);
    EXPECT_EQ(rows[0].deletion, "https://h/del/1");
}

TEST(HistoryWriter, AFailedCaptureIsToldAndItsUploadDropped)
{
    ScratchFolder dir;
    const std::string path = dir / "history.sqlite3";
    writeFile(path, std::string(4096, 'x'));  // damaged
    Reports reports;
    {
        HistoryWriter writer(path, [&](const HistoryWriter::Written& w) { reports.add(w); });
        const auto ticket = writer.recordCapture({dir / "shot.jpg", "hotkey", "screen", "shelf.sxcu", 0});
        writer.recordUpload(ticket, {"https://h/f/1", "", "", "", 120});
    }  // everything queued is done when the writer goes
    ASSERT_EQ(reports.count(), 1u);
    EXPECT_EQ(reports.seen[0].id, 0);
    EXPECT_TRUE(reports.seen[0].problem.starts_with("The history could not be written: ")) << reports.seen[0].problem;
    EXPECT_EQ(readFile(path), std::string(4096, 'x'));
}
