// The PostgreSQL backend's classes (see rwdb.h for how databases are located).
#pragma once

#include <libpq-fe.h>

#include <chrono>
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
    std::unique_ptr<detail::BackendConnection> Connect(RWDBStatus& status,
                                                       Deadline deadline) const override;

    // A status with libpq's text, the password (if it were ever echoed)
    // scrubbed out.
    RWDBStatus Failure(int code, std::string message) const;
    // Makes a fresh or reset session ready for statements, by deadline.
    bool SetUpSession(PGconn* conn, RWDBStatus& status, Deadline deadline) const;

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
    bool SetUp(RWDBStatus& status, Deadline deadline);
    std::unique_ptr<detail::Cursor> Execute(const std::string& sql, RWDBStatus& status) override;
    std::unique_ptr<detail::Cursor> ExecuteReadOnly(const std::string& sql,
                                                    RWDBStatus& status) override;
    RWDBStatus BulkInsert(const std::string& table, const std::vector<detail::BulkColumn>& columns,
                          size_t rows) override;
    bool IsAlive() override;
    bool Reconnect(RWDBStatus& status, Deadline deadline) override;
    bool RestoreSession(RWDBStatus& status) override;
    bool ResetSession(RWDBStatus& status) override;
    void SetQueryTimeout(std::chrono::milliseconds timeout) override { timeout_ = timeout; }
    void SetDeadline(Deadline deadline) override { call_deadline_ = deadline; }

    // Starts the bound of one call (a statement, a fetch, a bulk insert).
    void Arm();
    // The running statement's next result, null at its end. Waits at most
    // until the bound: then the statement is cancelled on the server, the
    // session is broken and `status` says so.
    ResultHandle NextResult(RWDBStatus& status);
    // Reads and drops every result still due, within the bound.
    void Drain();
    // The running call's bound (Arm).
    Deadline deadline() const { return deadline_; }
    // Ends the read-only transaction of caller text once its statement is
    // done (its rows read or dropped); nothing when none is open.
    void EndReadOnly();
    PGconn* conn() const { return conn_.get(); }
    const PostgresBackend& backend() const { return backend_; }

  private:
    // Repeats put (a libpq send returning 1 when done, 0 when its buffers are
    // full, -1 on failure) on the non-blocking connection until done, within
    // the bound: false on failure, or with timed_out set at the bound.
    template <class Put>
    bool Send(PGconn* conn, bool& timed_out, Put&& put);
    // Puts back the settings the kit relies on when a statement changed them
    // (libpq tracks them, so checking costs no round trip).
    bool KeepSettings(RWDBStatus& status);
    // Runs the kit's own statements (simple protocol, within the bound):
    // true when every one succeeded.
    bool RunOwn(const char* sql, RWDBStatus& status);
    // Resets the session after caller text (see ResetSession), after a
    // rollback in the same round trip when rollback_first.
    bool RunReset(bool rollback_first, RWDBStatus& status);
    // The status of a failed result, or of the connection when there is none.
    RWDBStatus ResultFailure(const PGresult* result) const;

    const PostgresBackend& backend_;  // outlives its connections (held by the database)
    ConnHandle conn_;
    std::unique_ptr<bool> fatal_seen_;  // set by the notice hook; a stable address for it
    std::chrono::milliseconds timeout_{0};
    Deadline call_deadline_ = Deadline::max();  // SetDeadline's
    Deadline deadline_ = Deadline::max();       // of the running call (Arm)
    bool broken_ = false;                       // a statement timed out: unusable until Reconnect
    bool read_only_open_ = false;               // caller text's transaction still open
    bool reset_due_ = false;                    // caller text ran since the last reset
};

// Sends one statement, so that the server itself sees one whatever the
// translator made of the text: libpq's send result.
int SendStatement(PGconn* conn, const std::string& sql);

// The code of a failed statement: kNotConnected when the server ended the
// session (a terminate, a shutdown, a lost connection), else kServerError.
int FailureCode(PGconn* conn, const PGresult* result);
// Asks the server to cancel what conn runs, and waits until wait_until for it
// to take the request, so that the cancel cannot meet a later statement of a
// session that goes on (a server that accepts and never answers would hold a
// plain PQcancel forever).
void CancelOnServer(PGconn* conn, Deadline wait_until);
// Waits until conn has a result to take without blocking, or deadline: false
// at the deadline. A broken socket ends the wait too (PQgetResult reports it).
bool AwaitResult(PGconn* conn, Deadline deadline);

// Reads and drops every result still due on the connection.
void DrainResults(PGconn* conn);

}  // namespace rwdb::postgresql
