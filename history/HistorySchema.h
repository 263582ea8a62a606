#pragma once
// The history database's tables and their versions (PRAGMA user_version).
// Each version is one step from the one before; a database of any earlier
// version, an empty one counting as 0, is brought up to the current one in
// one transaction, so two processes opening it at once migrate it once.
// A database of a later version than this program knows is left alone and
// refused: its rows may mean something this program would misread.

#include <stdexcept>

struct sqlite3;

inline constexpr int kHistorySchemaVersion = 2;

class HistoryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The version stored in the database.
int historySchemaVersion(sqlite3* db);
// Brings the database from its version up to `target` (tests stop at an
// earlier one to make an old database). Raises HistoryError.
void migrateHistory(sqlite3* db, int target = kHistorySchemaVersion);
