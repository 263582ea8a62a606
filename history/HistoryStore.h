#pragma once
// The history database, history.sqlite3 beside config.ini: one row per
// capture, written when its file is written and updated when its upload
// ends. The tray program and any number of launcher processes may write at
// once: the database is in WAL mode and every process waits for another's
// write (a busy timeout) instead of failing. A new database is created
// readable by its owner only (its links and error texts are the user's
// business); SQLite gives its -wal and -shm files the same mode.
//
// Every failure (a damaged, locked, read-only or newer database) raises
// HistoryError with the reason; callers tell the user and carry on, since
// the history never stops a capture.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "history/HistoryRow.h"
#include "history/HistorySchema.h"

struct sqlite3;

// history.sqlite3 in the folder of `iniPath`.
std::string historyPathBeside(const std::string& iniPath);

// How long a writer waits for another's lock before giving up.
inline constexpr int kHistoryBusyMilliseconds = 5000;

// The first words of every message that says a capture was not recorded.
inline constexpr const char* kHistoryNotWritten = "The history could not be written";

class HistoryStore {
public:
    // Opens the database, creating it (and its folder) when `create` is
    // set, and brings its tables up to date.
    explicit HistoryStore(const std::string& path, bool create = true);
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // Adds a capture; with row.upload Pending its upload is under way.
    // Returns its id.
    std::int64_t add(const HistoryRow& row);
    // The upload of capture `id` ended.
    void finishUpload(std::int64_t id, const UploadOutcome& outcome);

    // The newest `limit` rows, newest first (every row when limit < 0).
    std::vector<HistoryRow> newest(int limit) const;
    std::optional<HistoryRow> find(std::int64_t id) const;
    // Pages of a listing that stays put while captures are added: up to
    // `limit` rows older than capture `beforeId`, and every row newer than
    // `afterId`, each newest first.
    std::vector<HistoryRow> olderThan(std::int64_t beforeId, int limit) const;
    std::vector<HistoryRow> newerThan(std::int64_t afterId) const;
    // Capture `id` is uploaded again, to `host`: the earlier outcome goes and
    // the row says the upload is under way.
    void restartUpload(std::int64_t id, const std::string& host);

    // Deletes every row; returns how many.
    std::int64_t clear();
    // Deletes the rows taken more than `keepDays` days before `now`
    // (milliseconds since the epoch); 0 days keeps every row.
    std::int64_t prune(int keepDays, std::int64_t now);

    // PRAGMA integrity_check's first line ("ok" for a sound database).
    std::string integrityCheck() const;

private:
    sqlite3* db_ = nullptr;
};
