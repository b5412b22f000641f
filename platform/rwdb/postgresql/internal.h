// The PostgreSQL backend's classes (see rwdb.h for how databases are located).
#pragma once

#include <libpq-fe.h>

#include <memory>
#include <string>

#include "../backend.h"

namespace rwdb::postgresql {

struct ConnCloser {
    void operator()(PGconn* conn) const { PQfinish(conn); }
};
struct ResultClearer {
    void operator()(PGresult* result) const { PQclear(result); }
};
using ConnHandle = std::unique_ptr<PGconn, ConnCloser>;
using ResultHandle = std::unique_ptr<PGresult, ResultClearer>;

class PostgresBackend : public detail::Backend {
  public:
    explicit PostgresBackend(const detail::OpenParams& params);
    ~PostgresBackend() override;
    Dialect dialect() const override { return Dialect::kPostgres; }
    std::unique_ptr<detail::BackendConnection> Connect(RWDBStatus& status) const override;

    // A status with libpq's text, the password (if it were ever echoed)
    // scrubbed out.
    RWDBStatus Failure(int code, std::string message) const;
    // Makes a fresh or reset session ready for statements.
    bool SetUpSession(PGconn* conn, RWDBStatus& status) const;

  private:
    std::string host_;
    std::string port_;
    std::string database_;
    std::string user_;
    std::string password_;  // kept for new connections; wiped by the destructor
};

class PostgresConnection : public detail::BackendConnection {
  public:
    PostgresConnection(const PostgresBackend& backend, ConnHandle conn);
    // Makes the session ready for statements (again, after a reset).
    bool SetUp(RWDBStatus& status);
    std::unique_ptr<detail::Cursor> Execute(const std::string& sql, RWDBStatus& status) override;
    RWDBStatus BulkInsert(const std::string& table, const std::vector<detail::BulkColumn>& columns,
                          size_t rows) override;
    bool IsAlive() override;
    bool Reconnect(RWDBStatus& status) override;
    bool RestoreSession(RWDBStatus& status) override;

  private:
    // Puts back the settings the kit relies on when a statement changed them
    // (libpq tracks them, so checking costs no round trip).
    bool KeepSettings(RWDBStatus& status);
    // The status of a failed result, or of the connection when there is none.
    RWDBStatus ResultFailure(const PGresult* result) const;

    const PostgresBackend& backend_;  // outlives its connections (held by the database)
    ConnHandle conn_;
    std::unique_ptr<bool> fatal_seen_;  // set by the notice hook; a stable address for it
};

// The code of a failed statement: kNotConnected when the server ended the
// session (a terminate, a shutdown, a lost connection), else kServerError.
int FailureCode(PGconn* conn, const PGresult* result);

// Reads and drops every result still due on the connection.
void DrainResults(PGconn* conn);

}  // namespace rwdb::postgresql
