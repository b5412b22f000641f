// The SQLite backend's classes (see rwdb.h for how databases are located).
#pragma once

#include <sqlite3.h>

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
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

// A session with its files' identities.
struct Session {
    DbHandle db;
    std::vector<FileIdentity> files;
    std::unique_ptr<BusyWait> busy;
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

  private:
    // Prepares the (first) statement of `sql`; null with `status` on failure
    // (an empty text gives null with a valid status).
    StmtHandle Prepare(const std::string& sql, RWDBStatus& status);
    // Steps a prepared statement once: its cursor, or null (no rows, or a
    // failure in `status`).
    std::unique_ptr<detail::Cursor> Start(StmtHandle stmt, RWDBStatus& status);
    static int OnAuthorize(void* self, int action, const char* detail, const char* value,
                           const char* database, const char* trigger);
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
    bool preparing_caller_sql_ = false;  // the authorizer refuses what caller text may not do
};

}  // namespace rwdb::sqlite
