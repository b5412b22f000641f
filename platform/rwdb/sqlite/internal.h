// The SQLite backend's classes (see rwdb.h for how databases are located).
#pragma once

#include <sqlite3.h>

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../backend.h"

namespace rwdb::sqlite {

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using DbHandle = std::unique_ptr<sqlite3, DbCloser>;
using StmtHandle = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// The backend's failure status: SQLite's own text for the last error.
RWDBStatus Failure(sqlite3* db, const std::string& context);

// A select with its literals taken out: sql holds ?1, ?2, ... where the
// literals stood, in order, so that statements differing only in their
// literals share one prepared statement.
struct Parameterized {
    struct Value {
        bool is_text = false;
        int64_t integer = 0;
        std::string text;
    };
    std::string sql;
    std::vector<Value> values;
};

// Takes the integer and string literals out of a select (the text as the
// translator made it). False, leaving `out` unusable, for any other statement
// and for a select that has parameters of its own or none to take. Literals
// whose place is not an expression's are kept: from ORDER BY or GROUP BY on
// (an integer there names a column), a name after AS or COLLATE, a blob, a
// number that is not a plain int64.
bool Parameterize(std::string_view sql, Parameterized& out);

// Prepared selects kept for reuse, by text, most recently used first. Owned by
// one session; its statements are finalised before the session closes.
class StatementCache {
  public:
    static constexpr size_t kCapacity = 32;

    // The statement kept for `text`, taken out (reset, no bindings); null when
    // there is none.
    StmtHandle Take(const std::string& text);
    // Keeps a reset statement for `text`; the least recently used goes when
    // full. Out of memory, the statement is finalised instead.
    void Keep(std::string text, StmtHandle stmt) noexcept;
    void Clear() { entries_.clear(); }

  private:
    std::list<std::pair<std::string, StmtHandle>> entries_;
};

// What a session watches so that it notices when the files it opened change
// under it: the device and inode of each attached file.
struct FileIdentity {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
};

// How long the session's busy handler waits for a lock; a stable address
// for it.
struct BusyWait {
    Deadline until = Deadline::max();
};

// The last pattern the session's LIKE function compiled (backend.cpp).
struct CachedLike;

// A session with its files' identities and kept statements (declared after
// the handle, so they are finalised first).
struct Session {
    DbHandle db;
    // The LIKE function's memo, owned by SQLite with the function.
    std::unique_ptr<CachedLike>* like_cache = nullptr;
    std::vector<FileIdentity> files;
    std::unique_ptr<BusyWait> busy;
    StatementCache statements;
    // Parameterized texts that did not prepare: their statements run as written.
    std::list<std::string> unparameterizable;
};

class SqliteBackend : public detail::Backend {
  public:
    SqliteBackend(std::string directory, std::string primary)
        : directory_(std::move(directory)), primary_(std::move(primary)) {}
    Dialect dialect() const override { return Dialect::kSqlite; }
    std::unique_ptr<detail::BackendConnection> Connect(RWDBStatus& status,
                                                       Deadline deadline) const override;
    // An open session on the database files, or one without db and `status`;
    // a locked file is waited for until `deadline`.
    Session OpenSession(RWDBStatus& status, Deadline deadline) const;

  private:
    std::string directory_;
    std::string primary_;  // the database name; <directory>/<primary>.db must exist
};

// How long IsAlive trusts its last look at the files: a file replaced or
// deleted under a session is seen by the first IsAlive this long after the
// change, or earlier.
constexpr std::chrono::milliseconds kFileCheckInterval{100};

class SqliteConnection : public detail::BackendConnection {
  public:
    SqliteConnection(const SqliteBackend& backend, Session session);
    ~SqliteConnection() override;
    std::unique_ptr<detail::Cursor> Execute(const std::string& sql, RWDBStatus& status) override;
    std::unique_ptr<detail::Cursor> ExecuteReadOnly(const std::string& sql,
                                                    RWDBStatus& status) override;
    RWDBStatus BulkInsert(const std::string& table, const std::vector<detail::BulkColumn>& columns,
                          size_t rows) override;
    bool IsAlive() override;
    bool Reconnect(RWDBStatus& status, Deadline deadline) override;
    bool RestoreSession(RWDBStatus& status) override;
    bool ResetSession(RWDBStatus& status) override;
    void SetQueryTimeout(std::chrono::milliseconds timeout) override;
    void SetDeadline(Deadline deadline) override { call_deadline_ = deadline; }

    // The status of a failed call; an error that means a file is gone,
    // damaged, unreadable or timed out breaks the session (IsAlive false).
    RWDBStatus Fail(const std::string& context);
    // Starts the bound of one call (a statement, a fetch, a bulk insert).
    void Arm();

    // Gives back the statement of a finished cursor: kept for `text` when
    // that is not empty, else finalised. Never throws (cursors call it
    // from their destructor).
    void Release(std::string text, StmtHandle stmt) noexcept;

  private:
    // Prepares the (first) statement of `sql`; null with `status` on failure
    // (an empty text gives null with a valid status). `flags` go to
    // sqlite3_prepare_v3.
    StmtHandle Prepare(const std::string& sql, RWDBStatus& status, unsigned int flags = 0);
    // Steps a prepared statement once: its cursor, or null (no rows, or a
    // failure in `status`). A statement with a `kept` text goes back to the
    // cache when its cursor ends.
    std::unique_ptr<detail::Cursor> Start(StmtHandle stmt, RWDBStatus& status,
                                          std::string kept = {});
    static int OnAuthorize(void* self, int action, const char* detail, const char* value,
                           const char* database, const char* trigger);
    // The statement for a select's parameterized text, kept or newly
    // prepared, with its values bound; null (and `status` untouched) when
    // the parameterized text does not prepare.
    StmtHandle PrepareParameterized(const Parameterized& select, RWDBStatus& status);
    void Install();
    static int OnProgress(void* self);

    // Notes any statement that may change what the session was set up with
    // (a PRAGMA that sets, ATTACH, DETACH), for RestoreSession.
    void WatchSettings();

    const SqliteBackend& backend_;  // outlives its connections (held by the database)
    Session session_;
    bool broken_ = false;
    std::chrono::milliseconds timeout_{0};
    Deadline call_deadline_ = Deadline::max();  // SetDeadline's
    Deadline deadline_ = Deadline::max();       // of the running call (Arm)
    bool timed_out_ = false;
    bool settings_changed_ = false;
    // Caller text is being prepared, or its statement runs: the authorizer
    // refuses what it may not do, in the statements SQLite prepares for it
    // while it runs too (a table-valued pragma's).
    bool preparing_caller_sql_ = false;
    const sqlite3_stmt* running_caller_sql_ = nullptr;
    std::chrono::steady_clock::time_point files_checked_;  // the identities were last compared
};

}  // namespace rwdb::sqlite
