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

// A session with its files' identities.
struct Session {
    DbHandle db;
    std::vector<FileIdentity> files;
};

class SqliteBackend : public detail::Backend {
  public:
    SqliteBackend(std::string directory, std::string primary)
        : directory_(std::move(directory)), primary_(std::move(primary)) {}
    Dialect dialect() const override { return Dialect::kSqlite; }
    std::unique_ptr<detail::BackendConnection> Connect(RWDBStatus& status) const override;
    // An open session on the database files, or one without db and `status`.
    Session OpenSession(RWDBStatus& status) const;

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
    RWDBStatus BulkInsert(const std::string& table, const std::vector<detail::BulkColumn>& columns,
                          size_t rows) override;
    bool IsAlive() override;
    bool Reconnect(RWDBStatus& status) override;
    bool RestoreSession(RWDBStatus& status) override;
    void SetQueryTimeout(std::chrono::milliseconds timeout) override;

    // The status of a failed call; an error that means a file is gone,
    // damaged, unreadable or timed out breaks the session (IsAlive false).
    RWDBStatus Fail(const std::string& context);
    // Starts the bound of one call (a statement, a fetch, a bulk insert).
    void Arm();

  private:
    // Prepares the (first) statement of `sql`; null with `status` on failure
    // (an empty text gives null with a valid status).
    StmtHandle Prepare(const std::string& sql, RWDBStatus& status);
    void Install();
    static int OnProgress(void* self);

    // Notes any statement that may change what the session was set up with
    // (a PRAGMA that sets, ATTACH, DETACH), for RestoreSession.
    void WatchSettings();

    const SqliteBackend& backend_;  // outlives its connections (held by the database)
    Session session_;
    bool broken_ = false;
    std::chrono::milliseconds timeout_{0};
    std::chrono::steady_clock::time_point deadline_;
    bool timed_out_ = false;
    bool settings_changed_ = false;
    std::chrono::steady_clock::time_point files_checked_;  // the identities were last compared
};

}  // namespace rwdb::sqlite
