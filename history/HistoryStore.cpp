#include "history/HistoryStore.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "settings/Locations.h"

namespace {

// Pages the write-ahead log may hold before it is folded into the database.
constexpr int kLogPages = 64;

int foldLongLog(void*, sqlite3* db, const char* name, int pages)
{
    // Busy (a reader or writer elsewhere) only puts it off to a later commit.
    if (pages >= kLogPages) sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    return SQLITE_OK;
}

// A prepared statement that is finalized on every path out.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) fail();
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int i, std::int64_t v)
    {
        if (sqlite3_bind_int64(stmt_, i, v) != SQLITE_OK) fail();
        return *this;
    }
    Statement& bind(int i, const std::string& v)
    {
        if (sqlite3_bind_text(stmt_, i, v.data(), int(v.size()), SQLITE_TRANSIENT) != SQLITE_OK) fail();
        return *this;
    }
    Statement& bindNull(int i)
    {
        if (sqlite3_bind_null(stmt_, i) != SQLITE_OK) fail();
        return *this;
    }
    // True while there is a row.
    bool step()
    {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) fail();
        return false;
    }
    std::int64_t integer(int col) const { return sqlite3_column_int64(stmt_, col); }
    std::string text(int col) const
    {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        return p ? std::string(p, size_t(sqlite3_column_bytes(stmt_, col))) : std::string();
    }
    bool isNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

private:
    [[noreturn]] void fail() const { throw HistoryError(sqlite3_errmsg(db_)); }

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// How each state is stored and how the listing shows it.
struct StateWords {
    UploadState state;
    const char* stored;  // nullptr: the column is NULL
    const char* shown;
};
constexpr StateWords kStates[] = {
    {UploadState::None, nullptr, ""},
    {UploadState::Pending, "pending", "not finished"},
    {UploadState::Done, "done", "done"},
    {UploadState::Failed, "failed", "failed"},
};

const StateWords& wordsOf(UploadState s)
{
    for (const StateWords& w : kStates)
        if (w.state == s) return w;
    return kStates[0];
}

UploadState stateOf(const std::string& text)
{
    for (const StateWords& w : kStates)
        if (w.stored && text == w.stored) return w.state;
    return UploadState::None;
}

constexpr const char* kColumns =
    "SELECT id, taken_at, file, format, bytes, width, height, trigger, area, upload, host, link, thumbnail, "
    "deletion, error, upload_ms FROM captures ";

HistoryRow readRow(const Statement& s)
{
    HistoryRow r;
    r.id = s.integer(0);
    r.takenAt = s.integer(1);
    r.file = s.text(2);
    r.format = s.text(3);
    r.bytes = s.integer(4);
    r.width = int(s.integer(5));
    r.height = int(s.integer(6));
    r.trigger = s.text(7);
    r.area = s.text(8);
    r.upload = stateOf(s.text(9));
    r.host = s.text(10);
    r.link = s.text(11);
    r.thumbnail = s.text(12);
    r.deletion = s.text(13);
    r.error = s.text(14);
    r.uploadMilliseconds = s.integer(15);
    return r;
}

std::vector<HistoryRow> readRows(Statement& s)
{
    std::vector<HistoryRow> rows;
    while (s.step()) rows.push_back(readRow(s));
    return rows;
}

// Makes the file owner-only before SQLite first opens it: SQLite would
// create it world-readable under the usual umask.
void createPrivately(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) makePrivateFolders(path.substr(0, slash));
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST) return;  // its mode is the owner's choice by now
        throw HistoryError(path + ": " + std::strerror(errno));
    }
    ::fchmod(fd, 0600);  // whatever the umask
    ::close(fd);
}

// WAL lets readers go on while one process writes; set once, it stays with
// the database file. Switching a new file needs it alone, and SQLite answers
// "locked" at once instead of waiting while another process that found the
// same new file switches it or writes its first row: so wait here.
void useWriteAheadLog(sqlite3* db)
{
    for (int waited = 0;; waited += 5) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode = WAL", -1, &stmt, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
        const bool wal = rc == SQLITE_ROW && sqlite3_column_text(stmt, 0) &&
                         std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal") == 0;
        sqlite3_finalize(stmt);
        if (wal) return;
        if ((rc & 0xff) != SQLITE_BUSY || waited >= kHistoryBusyMilliseconds)
            throw HistoryError(rc == SQLITE_ROW ? std::string("cannot use WAL mode") : sqlite3_errmsg(db));
        ::usleep(5000);
    }
}

}  // namespace

const char* uploadStateName(UploadState state)
{
    return wordsOf(state).shown;
}

std::string historyPathBeside(const std::string& iniPath)
{
    const std::string::size_type slash = iniPath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : iniPath.substr(0, slash);
    return (folder.empty() ? std::string() : folder) + "/history.sqlite3";
}

HistoryStore::HistoryStore(const std::string& path, bool create)
{
    if (create) createPrivately(path);
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    try {
        if (rc != SQLITE_OK) throw HistoryError(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
        sqlite3_busy_timeout(db_, kHistoryBusyMilliseconds);
        useWriteAheadLog(db_);
        // With WAL, commits need no flush to disk to keep the file whole; a
        // power cut may lose the newest rows only, as it may the capture
        // files themselves, which are not flushed either. The log is folded
        // into the file when it grows (every thousand pages), not when each
        // short-lived command closes it: a capture otherwise waited for four
        // flushes, longer than the capture took.
        Statement(db_, "PRAGMA synchronous = NORMAL").step();
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        // A process that opens the database alone (every one-shot capture)
        // first reads the whole log back to rebuild its index, and cannot
        // tell which of it was folded in already: the log grew without end
        // and its read cost more than the capture. So a long log is folded
        // in and emptied by the commit that made it long.
        sqlite3_wal_hook(db_, foldLongLog, nullptr);
        migrateHistory(db_);
    } catch (...) {
        sqlite3_close(db_);
        throw;
    }
}

HistoryStore::~HistoryStore()
{
    sqlite3_close(db_);
}

std::int64_t HistoryStore::add(const HistoryRow& row)
{
    Statement s(db_,
                "INSERT INTO captures (taken_at, file, format, bytes, width, height, trigger, area, upload, host) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    s.bind(1, row.takenAt).bind(2, row.file).bind(3, row.format).bind(4, row.bytes);
    s.bind(5, std::int64_t(row.width)).bind(6, std::int64_t(row.height)).bind(7, row.trigger).bind(8, row.area);
    if (const char* state = wordsOf(row.upload).stored) {
        s.bind(9, std::string(state)).bind(10, row.host);
    } else {
        s.bindNull(9).bindNull(10);
    }
    s.step();
    return sqlite3_last_insert_rowid(db_);
}

void HistoryStore::finishUpload(std::int64_t id, const UploadOutcome& o)
{
    Statement s(db_,
                "UPDATE captures SET upload = ?, link = ?, thumbnail = ?, deletion = ?, error = ?, upload_ms = ? "
                "WHERE id = ?");
    s.bind(1, std::string(o.error.empty() ? "done" : "failed"));
    s.bind(2, o.link).bind(3, o.thumbnail).bind(4, o.deletion).bind(5, o.error).bind(6, o.milliseconds).bind(7, id);
    s.step();
}

std::vector<HistoryRow> HistoryStore::newest(int limit) const
{
    return olderThan(std::numeric_limits<std::int64_t>::max(), limit);
}

std::vector<HistoryRow> HistoryStore::olderThan(std::int64_t beforeId, int limit) const
{
    Statement s(db_, (std::string(kColumns) + "WHERE id < ? ORDER BY id DESC LIMIT ?").c_str());
    s.bind(1, beforeId).bind(2, std::int64_t(limit));
    return readRows(s);
}

std::vector<HistoryRow> HistoryStore::newerThan(std::int64_t afterId) const
{
    Statement s(db_, (std::string(kColumns) + "WHERE id > ? ORDER BY id DESC").c_str());
    s.bind(1, afterId);
    return readRows(s);
}

void HistoryStore::restartUpload(std::int64_t id, const std::string& host)
{
    Statement s(db_,
                "UPDATE captures SET upload = 'pending', host = ?, link = NULL, thumbnail = NULL, deletion = NULL, "
                "error = NULL, upload_ms = NULL WHERE id = ?");
    s.bind(1, host).bind(2, id);
    s.step();
}

std::optional<HistoryRow> HistoryStore::find(std::int64_t id) const
{
    Statement s(db_, (std::string(kColumns) + "WHERE id = ?").c_str());
    s.bind(1, id);
    if (!s.step()) return std::nullopt;
    return readRow(s);
}

std::int64_t HistoryStore::clear()
{
    Statement(db_, "DELETE FROM captures").step();
    return sqlite3_changes64(db_);
}

std::int64_t HistoryStore::prune(int keepDays, std::int64_t now)
{
    if (keepDays <= 0) return 0;
    Statement s(db_, "DELETE FROM captures WHERE taken_at < ?");
    s.bind(1, now - std::int64_t(keepDays) * 86'400'000);
    s.step();
    return sqlite3_changes64(db_);
}

std::string HistoryStore::integrityCheck() const
{
    Statement s(db_, "PRAGMA integrity_check");
    return s.step() ? s.text(0) : std::string();
}
