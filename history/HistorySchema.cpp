#include "history/HistorySchema.h"

#include <sqlite3.h>
#include <string>

namespace {

// Step N makes version N+1 out of version N. Never edit a step once
// released: databases out there are at every version.
const char* const kSteps[] = {
    // 1: one row per capture; AUTOINCREMENT so that an id a user has seen is
    // never given to another capture after a clear.
    "CREATE TABLE captures ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " taken_at INTEGER NOT NULL,"
    " file TEXT NOT NULL,"
    " format TEXT NOT NULL,"
    " bytes INTEGER NOT NULL DEFAULT 0,"
    " width INTEGER NOT NULL DEFAULT 0,"
    " height INTEGER NOT NULL DEFAULT 0,"
    " trigger TEXT NOT NULL DEFAULT '',"
    " area TEXT NOT NULL DEFAULT '',"
    " upload TEXT,"  // NULL: not uploaded; 'pending', 'done', 'failed'
    " host TEXT, link TEXT, thumbnail TEXT, deletion TEXT, error TEXT,"
    " upload_ms INTEGER)",
    // 2: keeping rows for a number of days deletes by time.
    "CREATE INDEX captures_taken_at ON captures(taken_at)",
};
static_assert(std::size(kSteps) == kHistorySchemaVersion);

void run(sqlite3* db, const std::string& sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string why = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw HistoryError(why);
    }
}

}  // namespace

int historySchemaVersion(sqlite3* db)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr) != SQLITE_OK)
        throw HistoryError(sqlite3_errmsg(db));
    const int rc = sqlite3_step(stmt);
    const int version = rc == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    if (version < 0) throw HistoryError(sqlite3_errmsg(db));
    return version;
}

void migrateHistory(sqlite3* db, int target)
{
    // Most opens find the current version and write nothing (a read-only
    // database can still be listed).
    const int found = historySchemaVersion(db);
    if (found > kHistorySchemaVersion)
        throw HistoryError("it was written by a newer version of the program (schema " + std::to_string(found) + ")");
    if (found >= target) return;
    // IMMEDIATE takes the write lock first: the version read inside is the
    // one the steps apply to, even with another process migrating.
    run(db, "BEGIN IMMEDIATE");
    try {
        const int from = historySchemaVersion(db);
        for (int v = from; v < target; ++v) run(db, kSteps[v]);
        if (from < target) run(db, "PRAGMA user_version = " + std::to_string(target));
        run(db, "COMMIT");
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}
