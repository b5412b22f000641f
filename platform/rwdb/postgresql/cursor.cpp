// Statements and their row streams: single-row mode, one row held at a time.
#include <algorithm>

#include "internal.h"

namespace rwdb::postgresql {
namespace {

// Rows read and thrown away before an unfinished result is cancelled instead
// (a cancel costs a second connection to the server).
constexpr int kDrainBeforeCancel = 256;
// How long the server is given to take a cancel request.
constexpr std::chrono::seconds kCancelWait{1};

class PostgresCursor final : public detail::Cursor {
  public:
    // `first` is the statement's first result: one row, or the end.
    PostgresCursor(PostgresConnection& connection, ResultHandle first)
        : connection_(connection),
          conn_(connection.conn()),
          backend_(connection.backend()),
          columns_(static_cast<size_t>(PQnfields(first.get()))) {
        if (PQresultStatus(first.get()) == PGRES_SINGLE_TUPLE) {
            row_ = std::move(first);
            pending_ = true;
        } else {
            Finish();
        }
    }
    ~PostgresCursor() override {
        try {
            Close();
        } catch (...) {
            // Out of memory while draining: the session's next statement reports.
        }
    }

    bool Next() override {
        if (pending_) {
            pending_ = false;
            return true;
        }
        row_.reset();
        if (done_) {
            return false;
        }
        // The deadline bounds waiting for the server; a row libpq holds
        // already needs no clock reading (a tenth of a streaming read's time).
        if (PQisBusy(conn_)) {
            connection_.Arm();
        }
        RWDBStatus timed_out;
        ResultHandle result = connection_.NextResult(timed_out);
        if (result && PQresultStatus(result.get()) == PGRES_SINGLE_TUPLE) {
            row_ = std::move(result);
            return true;
        }
        if (!timed_out.isValid()) {
            status_ = timed_out;
            done_ = true;
            return false;
        }
        if (!result || PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
            status_ = backend_.Failure(
                FailureCode(conn_, result.get()),
                result ? PQresultErrorMessage(result.get()) : PQerrorMessage(conn_));
        }
        Finish();
        return false;
    }

    // The values read without a virtual call each.
    size_t Fill(const std::vector<detail::FetchColumn>& columns, size_t capacity) override {
        return detail::FillRows(
            columns, capacity, [this] { return Next(); }, *this);
    }

    size_t ColumnCount() const override { return columns_; }

    bool Integer(size_t column, int64_t& value) const override {
        const int i = Index(column);
        // A NULL reads as "", which parses as 0.
        value = detail::LeadingInteger(PQgetvalue(row_.get(), 0, i),
                                       static_cast<size_t>(PQgetlength(row_.get(), 0, i)));
        return PQgetisnull(row_.get(), 0, i) == 0;
    }

    bool Text(size_t column, std::string& out) const override {
        const int i = Index(column);
        out.assign(PQgetvalue(row_.get(), 0, i),
                   static_cast<size_t>(PQgetlength(row_.get(), 0, i)));
        return PQgetisnull(row_.get(), 0, i) == 0;
    }

    void Close() override {
        pending_ = false;
        row_.reset();
        if (done_) {
            return;
        }
        int drained = 0;
        connection_.Arm();
        RWDBStatus timed_out;
        while (ResultHandle result = connection_.NextResult(timed_out)) {
            if (++drained == kDrainBeforeCancel &&
                PQresultStatus(result.get()) == PGRES_SINGLE_TUPLE) {
                // The session goes on: the cancel must land on this statement.
                CancelOnServer(conn_, std::min(connection_.deadline(),
                                               std::chrono::steady_clock::now() + kCancelWait));
            }
        }
        done_ = true;
        connection_.EndReadOnly();
    }

  private:
    static int Index(size_t column) { return static_cast<int>(column); }

    void Finish() {
        done_ = true;
        connection_.Drain();
        connection_.EndReadOnly();
    }

    PostgresConnection& connection_;  // outlives its cursors
    PGconn* conn_;
    const PostgresBackend& backend_;
    size_t columns_;
    ResultHandle row_;  // the current row
    bool pending_ = false;
    bool done_ = false;  // every result of the statement has been read
};

}  // namespace

std::unique_ptr<detail::Cursor> PostgresConnection::Execute(const std::string& sql,
                                                            RWDBStatus& status) {
    if (!conn_ || PQstatus(conn_.get()) != CONNECTION_OK || broken_) {
        status = detail::NotConnected("postgresql: connection to server lost");
        return nullptr;
    }
    if (!KeepSettings(status)) {
        return nullptr;
    }
    Arm();
    if (!SendStatement(conn_.get(), sql)) {
        status = ResultFailure(nullptr);
        return nullptr;
    }
    PQsetSingleRowMode(conn_.get());
    ResultHandle first = NextResult(status);
    if (broken_) {
        return nullptr;
    }
    const ExecStatusType kind = first ? PQresultStatus(first.get()) : PGRES_FATAL_ERROR;
    status = RWDBStatus();
    switch (kind) {
        case PGRES_SINGLE_TUPLE:
        case PGRES_TUPLES_OK:
            return std::make_unique<PostgresCursor>(*this, std::move(first));
        case PGRES_COMMAND_OK:
        case PGRES_EMPTY_QUERY:
            break;
        case PGRES_COPY_IN:
        case PGRES_COPY_OUT:
        case PGRES_COPY_BOTH:
            status = RWDBStatus(RWDBStatus::kInvalidUsage,
                                "postgresql: COPY through executeSql is not supported");
            break;
        default:
            status = ResultFailure(first.get());
            break;
    }
    if (kind == PGRES_COPY_IN) {
        PQputCopyEnd(conn_.get(), "not supported");
    }
    first.reset();
    Drain();
    return nullptr;
}

std::unique_ptr<detail::Cursor> PostgresConnection::ExecuteReadOnly(const std::string& sql,
                                                                    RWDBStatus& status) {
    if (!conn_ || PQstatus(conn_.get()) != CONNECTION_OK || broken_) {
        status = detail::NotConnected("postgresql: connection to server lost");
        return nullptr;
    }
    // SET TRANSACTION READ ONLY is refused once a statement has run in a
    // transaction, and a write before this one would be out of reach anyway.
    if (PQtransactionStatus(conn_.get()) != PQTRANS_IDLE) {
        status = RWDBStatus(RWDBStatus::kInvalidUsage,
                            "postgresql: caller SQL inside an open transaction");
        return nullptr;
    }
    reset_due_ = true;
    if (!KeepSettings(status) || !RunOwn("BEGIN READ ONLY", status)) {
        return nullptr;
    }
    read_only_open_ = true;
    std::unique_ptr<detail::Cursor> cursor = Execute(sql, status);
    if (!cursor) {
        EndReadOnly();
    }
    return cursor;
}

void PostgresConnection::EndReadOnly() {
    if (!read_only_open_) {
        return;
    }
    read_only_open_ = false;
    // The session reset goes with the rollback: one round trip, and nothing
    // the caller's statement did outlives it. A failure leaves the
    // transaction to RestoreSession's rollback and the reset to ResetSession.
    RWDBStatus ignored;
    if (!broken_ && PQstatus(conn_.get()) == CONNECTION_OK) {
        RunReset(true, ignored);
    }
}

}  // namespace rwdb::postgresql
