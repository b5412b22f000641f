// Statements and their row streams: single-row mode, one row held at a time.
#include "internal.h"

namespace rwdb::postgresql {
namespace {

// Rows read and thrown away before an unfinished result is cancelled instead
// (a cancel costs a second connection to the server).
constexpr int kDrainBeforeCancel = 256;

class PostgresCursor : public detail::Cursor {
  public:
    // `first` is the statement's first result: one row, or the end.
    PostgresCursor(PGconn* conn, const PostgresBackend& backend, ResultHandle first)
        : conn_(conn), backend_(backend), columns_(static_cast<size_t>(PQnfields(first.get()))) {
        if (PQresultStatus(first.get()) == PGRES_SINGLE_TUPLE) {
            row_ = std::move(first);
            pending_ = true;
        } else {
            Finish();
        }
    }
    ~PostgresCursor() override { Close(); }

    bool Next() override {
        if (pending_) {
            pending_ = false;
            return true;
        }
        row_.reset();
        if (done_) {
            return false;
        }
        ResultHandle result(PQgetResult(conn_));
        if (result && PQresultStatus(result.get()) == PGRES_SINGLE_TUPLE) {
            row_ = std::move(result);
            return true;
        }
        if (!result || PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
            status_ = backend_.Failure(
                FailureCode(conn_, result.get()),
                result ? PQresultErrorMessage(result.get()) : PQerrorMessage(conn_));
        }
        Finish();
        return false;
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
        while (ResultHandle result{PQgetResult(conn_)}) {
            if (++drained == kDrainBeforeCancel &&
                PQresultStatus(result.get()) == PGRES_SINGLE_TUPLE) {
                Cancel();
            }
        }
        done_ = true;
    }

  private:
    static int Index(size_t column) { return static_cast<int>(column); }

    void Finish() {
        done_ = true;
        DrainResults(conn_);
    }

    void Cancel() {
        if (PGcancel* cancel = PQgetCancel(conn_)) {
            char error[256];
            PQcancel(cancel, error, sizeof error);
            PQfreeCancel(cancel);
        }
    }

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
    if (!conn_ || PQstatus(conn_.get()) != CONNECTION_OK) {
        status = detail::NotConnected("postgresql: connection to server lost");
        return nullptr;
    }
    if (!KeepSettings(status)) {
        return nullptr;
    }
    // The server itself must see one statement whatever the translator made
    // of the text. Its grammar separates statements only by ';', so a text
    // without that byte (in UTF-8, which KeepSettings holds) is one statement
    // and goes by the simple protocol, the cheaper one. Any other text goes by
    // the extended protocol, where the server refuses a second statement;
    // both take one round trip.
    const bool single = sql.find(';') == std::string::npos;
    if (!(single ? PQsendQuery(conn_.get(), sql.c_str())
                 : PQsendQueryParams(conn_.get(), sql.c_str(), 0, nullptr, nullptr, nullptr,
                                     nullptr, 0))) {
        status = ResultFailure(nullptr);
        return nullptr;
    }
    PQsetSingleRowMode(conn_.get());
    ResultHandle first(PQgetResult(conn_.get()));
    const ExecStatusType kind = first ? PQresultStatus(first.get()) : PGRES_FATAL_ERROR;
    status = RWDBStatus();
    switch (kind) {
        case PGRES_SINGLE_TUPLE:
        case PGRES_TUPLES_OK:
            return std::make_unique<PostgresCursor>(conn_.get(), backend_, std::move(first));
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
    DrainResults(conn_.get());
    return nullptr;
}

}  // namespace rwdb::postgresql
