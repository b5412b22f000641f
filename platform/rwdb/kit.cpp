// The handles of rwdb.h over a Backend. Everything here is backend-neutral:
// translation, fault seams, result lifetimes, the readers' column logic and the
// bulk paths' argument checks live once, here.
#include <algorithm>
#include <cctype>
#include <new>
#include <set>
#include <stdexcept>

#include "backend.h"
#include "fault_hooks.h"
#include "rwdb/rwdb.h"

namespace rwdb {
namespace {

// The bound in force on this thread, the tightest of the scopes open on it; Deadline::max() stands
// for no bound. Being thread_local, a scope opened on one thread does not limit the waits of
// another.
thread_local Deadline t_deadline = Deadline::max();
// Scopes open on this thread. Tighten needs the count: a bound set with no scope open would have
// no destructor to lift it and would stay on the thread.
thread_local int t_scopes = 0;

}  // namespace

// Opens a scope without changing the bound. It saves the bound so that a Tighten made inside the
// scope is undone when the scope ends.
ScopedDeadline::ScopedDeadline() : outer_(t_deadline) {
    ++t_scopes;
}

// A nested scope can shorten the bound but not extend it: inside a scope with 5 s left, asking for
// 30 s keeps the 5 s.
ScopedDeadline::ScopedDeadline(Deadline deadline) : outer_(t_deadline) {
    t_deadline = std::min(t_deadline, deadline);
    ++t_scopes;
}

// Puts back the bound saved at construction, whatever Tighten did since. Scopes must therefore end
// in reverse order, on the thread that opened them; otherwise an older bound would overwrite one
// still in force.
ScopedDeadline::~ScopedDeadline() {
    t_deadline = outer_;
    --t_scopes;
}

Deadline ScopedDeadline::Current() {
    return t_deadline;
}

void ScopedDeadline::Tighten(Deadline deadline) {
    if (t_scopes > 0) {
        t_deadline = std::min(t_deadline, deadline);
    }
}

}  // namespace rwdb

namespace rwdb::detail {

namespace {

constexpr std::chrono::seconds kDefaultConnectWait{10};

}  // namespace

// The earliest of three bounds: the connection's deadline, the thread's scope and now plus
// timeout. A timeout of zero or less adds no bound, so the result is Deadline::max() when none of
// the three is set.
Deadline WaitDeadline(std::chrono::milliseconds timeout, Deadline connection) {
    Deadline deadline = std::min(connection, ScopedDeadline::Current());
    if (timeout.count() > 0) {
        deadline = std::min(deadline, std::chrono::steady_clock::now() + timeout);
    }
    return deadline;
}

// The default wait applies only when nothing else bounds the connect; it does not cap a longer
// bound. A timeout of 30 s gives 30 s, and no bound at all gives 10 s.
Deadline ConnectDeadline(std::chrono::milliseconds timeout, Deadline connection) {
    const Deadline deadline = WaitDeadline(timeout, connection);
    if (deadline != Deadline::max()) {
        return deadline;
    }
    return std::chrono::steady_clock::now() + kDefaultConnectWait;
}

// Turns a deadline into a poll-style timeout: -1 waits without end, 0 does not wait, and otherwise
// it is the milliseconds left. With 1.2 ms left the answer is 2.
int PollMs(Deadline deadline) {
    if (deadline == Deadline::max()) {
        return -1;
    }
    const auto now = std::chrono::steady_clock::now();
    if (deadline <= now) {
        return 0;
    }
    // Rounded up, so that a wait that returns early by rounding is not taken
    // for the end of the bound.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    // The cap of 1,000,000,000 ms, about 11.5 days, fits a 32-bit int, so a far deadline cannot
    // overflow the cast into a negative number, which would read as no bound.
    return static_cast<int>(std::min<long long>(left, 1000 * 1000 * 1000));
}

namespace {

RWDBStatus OpenFault() {
    return NotConnected("injected fault: connection open failed");
}

RWDBStatus Usage(std::string message) {
    return RWDBStatus(RWDBStatus::kInvalidUsage, std::move(message));
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char holds for non-ASCII bytes where char is signed.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

// An opened backend together with the status of its opening. A failed open still yields an object,
// with the reason in status_, so the handles can report it later instead of failing at once.
class DatabaseImpl {
  public:
    DatabaseImpl(std::unique_ptr<Backend> backend, RWDBStatus status)
        : backend_(std::move(backend)), status_(std::move(status)) {}

    bool valid() const { return backend_ != nullptr && status_.isValid(); }
    const RWDBStatus& status() const { return status_; }
    // Falls back to SQLite's dialect when the open left no backend, so a caller may ask without
    // checking valid() first.
    Dialect dialect() const { return backend_ ? backend_->dialect() : Dialect::kSqlite; }

    // Returns null with the reason in status when the database is not valid or the open fault is
    // armed. A database that failed to open hands on its own status, so each connection made from
    // it tells the original cause.
    std::unique_ptr<BackendConnection> Connect(RWDBStatus& status, Deadline deadline) const {
        if (!valid()) {
            status = status_;
            return nullptr;
        }
        if (fault::detail::OpenFails()) {
            status = OpenFault();
            return nullptr;
        }
        return backend_->Connect(status, deadline);
    }

  private:
    std::unique_ptr<Backend> backend_;
    RWDBStatus status_;
};

// One statement's outcome and its row stream, shared by the result handle, its tables and their
// readers. The stream runs forward once: Finish ends it, and from then on Advance gives false and
// Fill gives 0 without asking the cursor again. Two readers over the same result draw from the
// same stream, so a row taken by one is not seen by the other.
struct ResultState {
    // The outcome of running the statement. Failures met later, while rows are read, go to
    // stream_status, so RWDBResult::status does not change as rows are read.
    RWDBStatus status;
    // Declared before the cursor: the cursor is closed while its session lives.
    std::shared_ptr<ConnectionImpl> connection;
    std::unique_ptr<Cursor> cursor;  // null: a statement without rows
    RWDBStatus stream_status;        // a failure after the statement ran
    bool ended = false;

    // Moves the stream to its next row.
    bool Advance() {
        if (!cursor || ended) {
            return false;
        }
        if (fault::detail::TakeFetchFault()) {
            Finish(RWDBStatus(RWDBStatus::kServerError, "injected fault: row fetch failed"));
            return false;
        }
        if (cursor->Next()) {
            return true;
        }
        // The cursor's status is taken over whether the rows ran out or a fetch failed; this is
        // how a reader tells the two apart after its last row.
        Finish(cursor->status());
        return false;
    }

    // Up to `capacity` rows into `columns`; fewer at the end of the stream
    // or on a failure. Row by row while a fetch fault is armed, so that it
    // lands on its row.
    size_t Fill(const std::vector<FetchColumn>& columns, size_t capacity) {
        if (!cursor || ended) {
            return 0;
        }
        if (fault::detail::FetchFaultArmed()) {
            return FillRows(
                columns, capacity, [this] { return Advance(); }, *cursor);
        }
        const size_t count = cursor->Fill(columns, capacity);
        // A full batch leaves the stream open, since more rows may follow. With 100 rows and room
        // for 50, two calls return 50 each and the third returns 0 and ends the stream.
        if (count < capacity) {
            Finish(cursor->status());
        }
        return count;
    }

    // Called when a later statement takes the session.
    void Close() {
        // A stream that has already ended keeps its status, so a result read to its end does not
        // turn into an error when the next statement runs.
        if (cursor && !ended) {
            Finish(RWDBStatus(RWDBStatus::kResultClosed,
                              "result closed: a later statement ran on its connection"));
        }
    }

    // The status a reader of this result reports.
    const RWDBStatus& ReadStatus() const { return status.isValid() ? stream_status : status; }

  private:
    // The status is passed by value and stored before the cursor closes, so closing cannot alter
    // what is reported. The cursor object itself is kept, as BulkReaderState::Fetch still asks it
    // for its column count after the end.
    void Finish(RWDBStatus why) {
        ended = true;
        stream_status = std::move(why);
        cursor->Close();
    }
};

// One backend session, on which one result at a time may stream: Execute, BulkInsert,
// RestoreSession and Reconnect each close the current result first. It also records what
// statements leave behind in the session, temp tables and the running of caller text, for
// RestoreSession to undo. It must be owned by a shared_ptr, because Execute calls
// shared_from_this.
class ConnectionImpl : public std::enable_shared_from_this<ConnectionImpl> {
  public:
    ConnectionImpl(std::shared_ptr<DatabaseImpl> database,
                   std::unique_ptr<BackendConnection> backend, RWDBStatus status)
        : database_(std::move(database)),
          backend_(std::move(backend)),
          status_(std::move(status)) {}

    // Tells whether there is a session object, not whether the server still answers, which is what
    // IsAlive asks. It can be true while status() holds the failure of a RestoreSession or
    // Reconnect.
    bool valid() const { return backend_ != nullptr; }
    const RWDBStatus& status() const { return status_; }
    const std::shared_ptr<DatabaseImpl>& database() const { return database_; }
    Dialect dialect() const { return database_->dialect(); }

    // Translates the T-SQL and runs it on the session. The result is never null, and errors travel
    // in its status; the injected throw fault is the path here that raises an exception on
    // purpose.
    std::shared_ptr<ResultState> Execute(const std::string& tsql) {
        auto result = std::make_shared<ResultState>();
        // The result owns a share of its connection, so a reader can go on after the last
        // RWDBConnection handle is gone.
        result->connection = shared_from_this();
        // Done before any check, so even a statement that is then refused ends the rows of the one
        // before it.
        CloseCurrent();
        if (!backend_) {
            result->status = NotConnected();
            return result;
        }
        if (fault::detail::TakeThrowFault()) {
            if (fault::detail::ThrowFaultIsOutOfMemory()) {
                throw std::bad_alloc();
            }
            throw std::runtime_error("injected fault: statement threw");
        }
        if (fault::detail::TakeStatementFault()) {
            result->status =
                RWDBStatus(RWDBStatus::kServerError, "injected fault: statement failed");
            return result;
        }
        Translation translated = TranslateSql(tsql, dialect());
        if (!translated.error.empty()) {
            result->status = RWDBStatus(RWDBStatus::kRefused, std::move(translated.error));
            return result;
        }
        // Within an RWDBCallerSql scope the text takes the read-only path. The flag is set before
        // the statement runs, so one that fails still makes RestoreSession reset the session.
        if (caller_sql_ > 0) {
            ran_caller_sql_ = true;
            result->cursor = backend_->ExecuteReadOnly(translated.sql, result->status);
        } else {
            result->cursor = backend_->Execute(translated.sql, result->status);
        }
        if (result->cursor) {
            current_ = result;
        }
        // The temp table record changes only on success. After a failed drop the name stays
        // listed, and RestoreSession tries the drop again.
        if (result->status.isValid()) {
            if (!translated.created_temp.empty()) {
                temp_tables_.insert(std::move(translated.created_temp));
            }
            if (!translated.dropped_temp.empty()) {
                temp_tables_.erase(translated.dropped_temp);
            }
        }
        return result;
    }

    // Brings the session back to a neutral state for its next use: the backend's restore, then a
    // reset if caller text ran, then the drop of leftover temp tables. It stops at the first
    // failure with the reason in status_; what was not yet undone stays recorded, so a later call
    // takes it up again.
    bool RestoreSession() {
        CloseCurrent();
        if (!backend_ || !backend_->RestoreSession(status_)) {
            return false;
        }
        if (ran_caller_sql_) {
            if (!backend_->ResetSession(status_)) {
                return false;
            }
            ran_caller_sql_ = false;
        }
        // After the rollback: an aborted transaction would refuse the drops.
        while (!temp_tables_.empty()) {
            RWDBStatus dropped;
            // Goes to the backend directly, because the stored names are already translated and
            // the fault seams of Execute should not strike here. A name is erased once its drop
            // has succeeded, which also makes the loop end.
            backend_->Execute("drop table if exists " + *temp_tables_.begin(), dropped);
            if (!dropped.isValid()) {
                status_ = std::move(dropped);
                return false;
            }
            temp_tables_.erase(temp_tables_.begin());
        }
        return true;
    }

    // Passes columns and rows on unchecked. BulkInserterState::Execute has by then compared the
    // row count with each buffer and looked for NUL bytes.
    RWDBStatus BulkInsert(const std::string& table, const std::vector<BulkColumn>& columns,
                          size_t rows) {
        CloseCurrent();
        if (!backend_) {
            return NotConnected();
        }
        if (fault::detail::BulkInsertFails()) {
            return RWDBStatus(RWDBStatus::kServerError, "injected fault: bulk insert failed");
        }
        return backend_->BulkInsert(table, columns, rows);
    }

    bool IsAlive() { return backend_ && backend_->IsAlive(); }

    // First lets the existing backend session reset itself, and opens a new one through the
    // database if that fails with time left. Any result still streaming is closed, even when the
    // reconnect then fails.
    bool Reconnect() {
        CloseCurrent();
        if (fault::detail::OpenFails()) {
            status_ = OpenFault();
            return false;
        }
        temp_tables_.clear();  // a new session has none
        ran_caller_sql_ = false;
        // The reset and a new session share one bound.
        const Deadline deadline = ConnectDeadline(timeout_, deadline_);
        if (backend_ && backend_->Reconnect(status_, deadline)) {
            return true;
        }
        // With the bound used up, a new session would have no time left to open.
        if (backend_ && std::chrono::steady_clock::now() >= deadline) {
            return false;  // the reset's status tells why
        }
        std::unique_ptr<BackendConnection> fresh = database_->Connect(status_, deadline);
        if (!fresh) {
            return false;
        }
        // The old session is released only now, after the new one has opened; a failed connect
        // leaves backend_ as it was.
        backend_ = std::move(fresh);
        // The new session knows nothing of the limits set on the old one, so the remembered values
        // are applied to it.
        backend_->SetQueryTimeout(timeout_);
        backend_->SetDeadline(deadline_);
        return true;
    }

    // A count rather than a flag, so that scopes may nest: statements count as caller text until
    // the outermost scope ends.
    void BeginCallerSql() { ++caller_sql_; }
    void EndCallerSql() { --caller_sql_; }

    void SetQueryTimeout(std::chrono::milliseconds timeout) {
        // Remembered as well as passed on, so that Reconnect can use it for its bound and give it
        // to a new session.
        timeout_ = timeout;
        if (backend_) {
            backend_->SetQueryTimeout(timeout);
        }
    }

    void SetDeadline(Deadline deadline) {
        deadline_ = deadline;
        if (backend_) {
            backend_->SetDeadline(deadline);
        }
    }

  private:
    RWDBStatus NotConnected() const {
        // Appends the reason the session is missing, if status_ has one: "not connected: " and its
        // message. The detail:: prefix is needed because this member hides the free function of
        // the same name.
        return detail::NotConnected("not connected" +
                                    (status_.isValid() ? "" : ": " + status_.message()));
    }
    void CloseCurrent() {
        // The lock fails when all holders of the result have let go; there is then nothing left to
        // close.
        if (std::shared_ptr<ResultState> open = current_.lock()) {
            open->Close();
        }
        current_.reset();
    }

    std::shared_ptr<DatabaseImpl> database_;
    std::unique_ptr<BackendConnection> backend_;
    // The outcome of opening, restoring or reconnecting. Errors of single statements go to their
    // results, not here.
    RWDBStatus status_;
    // Weak because the result holds its connection strongly: a strong pointer here would form a
    // cycle that keeps both alive.
    std::weak_ptr<ResultState> current_;  // the result whose rows may still stream
    // "#" tables created through this session and not dropped (translated names).
    std::set<std::string> temp_tables_;
    int caller_sql_ = 0;           // open RWDBCallerSql scopes
    bool ran_caller_sql_ = false;  // caller text ran since the last reset
    std::chrono::milliseconds timeout_{0};
    Deadline deadline_ = Deadline::max();
};

// A result's rows, or a named table of a database.
struct TableState {
    // Either this or database is set, depending on whether RWDBResult::table or
    // RWDBDatabase::table made the state; Rows relies on one of them being there.
    std::shared_ptr<ResultState> result;     // rows of a result
    std::shared_ptr<DatabaseImpl> database;  // named table
    std::string name;                        // as given (T-SQL)

    // The rows a reader walks: the result's, or "select *" of the named table.
    std::shared_ptr<ResultState> Rows(const RWDBConnection* connection) const {
        if (result) {
            return result;
        }
        std::shared_ptr<ConnectionImpl> session = connection ? connection->impl() : nullptr;
        if (!connection) {
            RWDBStatus status;
            std::unique_ptr<BackendConnection> backend = database->Connect(
                status, ConnectDeadline(std::chrono::milliseconds(0), Deadline::max()));
            // This private session is kept alive by the result's share of it and goes when the
            // last holder of the rows does. If the connect failed, backend is null and Execute
            // turns the status into a "not connected" result.
            session = std::make_shared<ConnectionImpl>(database, std::move(backend), status);
        } else if (!session) {
            // A connection handle that was never set up still yields a result, with an error in
            // it, since the readers use rows without a null check.
            auto refused = std::make_shared<ResultState>();
            refused->status = NotConnected();
            return refused;
        }
        // Execute translates the name along with the statement. Opening a reader on a named table
        // also closes any result still streaming on the same connection.
        return session->Execute("select * from " + name);
    }
};

// The position of a row-by-row reader in its result. Its own status holds misuse, apart from the
// stream's errors, because other readers may share the stream.
struct ReaderState {
    void Open(std::shared_ptr<ResultState> result) { rows = std::move(result); }

    std::shared_ptr<ResultState> rows;
    RWDBStatus status;  // misuse of this reader (reading past the last column)
    size_t column = 0;
    size_t columns = 0;  // of the current row
    bool on_row = false;

    // The current row's next column, or false (and an error) when there is none.
    bool NextColumn(size_t& column_out) {
        // The first misuse sticks: later reads leave their variables untouched, and the reader's
        // operator() stops moving to further rows.
        if (!status.isValid()) {
            return false;
        }
        if (!on_row) {
            status = Usage("no current row: call the reader before reading columns");
            return false;
        }
        if (column >= columns) {
            status = Usage("read past the last column (" + std::to_string(columns) + " columns)");
            return false;
        }
        // Hands out the column and steps past it: a row of 3 columns gives 0, 1 and 2, and a
        // fourth read is an error.
        column_out = column++;
        return true;
    }

    // Integers are fetched at 64 bits and brought to T by Wrap. If there is no column to read,
    // value keeps what it had, so callers must check status().
    template <class T>
    void Read(T& value) {
        size_t c = 0;
        if (NextColumn(c)) {
            int64_t wide = 0;
            rows->cursor->Integer(c, wide);
            value = Wrap<T>(wide);
        }
    }
    void Read(std::string& value) {
        size_t c = 0;
        if (NextColumn(c)) {
            rows->cursor->Text(c, value);
        }
    }
};

struct BulkReaderState {
    void Open(std::shared_ptr<ResultState> result) {
        rows = std::move(result);
        // A statement without a result set (a delete, a comment) has no rows
        // for the buffers: an invalid reader, never an empty answer.
        if (rows->status.isValid() && !rows->cursor) {
            status = Usage("bulk reader: the statement returned no result set");
        }
    }

    std::shared_ptr<ResultState> rows;
    std::vector<FetchColumn> buffers;
    RWDBStatus status;

    bool valid() const { return rows->ReadStatus().isValid() && status.isValid(); }

    // Fills the bound buffers with the next batch and returns its row count. 0 means either the
    // end or an error, which status() tells apart.
    size_t Fetch() {
        if (!valid()) {
            return 0;
        }
        if (buffers.empty()) {
            status = Usage("bulk reader: no buffer bound");
            return 0;
        }
        // The smallest buffer sets the batch size: buffers of 100 and 50 entries fetch 50 rows at
        // a time, so no buffer is overrun.
        size_t capacity = SIZE_MAX;
        for (const FetchColumn& buffer : buffers) {
            capacity =
                std::min(capacity, buffer.ints ? buffer.ints->entries() : buffer.texts->entries());
        }
        // Fewer buffers than columns are allowed, while more are refused because the extra ones
        // would have no column to take from.
        if (rows->cursor && buffers.size() > rows->cursor->ColumnCount()) {
            status = Usage("bulk reader: " + std::to_string(buffers.size()) + " buffers bound to " +
                           std::to_string(rows->cursor->ColumnCount()) + " columns");
            return 0;
        }
        const size_t count = rows->Fill(buffers, capacity);
        // A failure anywhere in the stream is never a short, valid end.
        return rows->ReadStatus().isValid() ? count : 0;
    }
};

struct BulkInserterState {
    std::shared_ptr<ConnectionImpl> connection;
    std::string table;  // translated
    std::vector<BulkColumn> columns;
    RWDBStatus status;

    // Checks the whole batch before any of it goes to the connection, so a bad row count or text
    // is refused with nothing sent. These errors are returned without being stored, and a
    // corrected call can follow.
    RWDBStatus Execute(size_t rows) {
        if (!status.isValid()) {
            return status;
        }
        if (columns.empty()) {
            return Usage("bulk inserter: no buffer bound");
        }
        for (const BulkColumn& column : columns) {
            // A bound column has either ints or texts set, the other being null, as the two
            // operator<< overloads build it.
            const size_t entries = column.ints ? column.ints->entries() : column.texts->entries();
            if (rows > entries) {
                return Usage("bulk inserter: " + std::to_string(rows) +
                             " rows asked, a buffer has " + std::to_string(entries));
            }
        }
        for (const BulkColumn& column : columns) {
            // Testing column.texts in the loop condition skips integer columns. Entries marked
            // null are passed over, as their text does not count; the row in the message is
            // counted from 0.
            for (size_t row = 0; column.texts && row < rows; ++row) {
                if (!column.texts->isNull(row) &&
                    (*column.texts)[row].std().find('\0') != std::string::npos) {
                    return RWDBStatus(RWDBStatus::kRefused, "bulk inserter: a NUL byte in row " +
                                                                std::to_string(row) + "'s text");
                }
            }
        }
        return connection->BulkInsert(table, columns, rows);
    }
};

// Always returns an object: an unknown type or a failed open shows in its status. The type is
// compared in lower case, and an empty one means SQLite. The parameters come by value, so the
// password wiped below is this function's own copy.
std::shared_ptr<DatabaseImpl> OpenDatabase(const std::string& server_type, OpenParams params) {
    RWDBStatus status;
    std::unique_ptr<Backend> backend;
    const std::string type = Lower(server_type);
    if (fault::detail::OpenFails()) {
        status = NotConnected("injected fault: database open failed");
    } else if (type.empty() || type == "sqlite") {
        backend = OpenSqlite(params, status);
    } else if (type == "postgresql") {
#ifdef COMMDB_RWDB_WITH_POSTGRESQL
        backend = OpenPostgres(params, status);
#else
        status = Usage("this build has no PostgreSQL backend");
#endif
    } else {
        status = Usage("unknown server type \"" + server_type + "\" (sqlite or postgresql)");
    }
    // The caller's copies are theirs to wipe; ours goes now.
    Wipe(params.password);
    return std::make_shared<DatabaseImpl>(std::move(backend), std::move(status));
}

}  // namespace rwdb::detail

using rwdb::detail::BulkColumn;
using rwdb::detail::BulkInserterState;
using rwdb::detail::BulkReaderState;
using rwdb::detail::ConnectionImpl;
using rwdb::detail::DatabaseImpl;
using rwdb::detail::ReaderState;
using rwdb::detail::ResultState;
using rwdb::detail::TableState;

namespace {

RWDBStatus Invalid(const char* what) {
    return RWDBStatus(RWDBStatus::kInvalidUsage, std::string(what) + ": not set up");
}

}  // namespace

// RWDBManager

RWDBDatabase RWDBManager::database(const RWCString& serverType, const RWCString& serverName,
                                   const RWCString& user, const RWCString& password,
                                   const RWCString& databaseName, const RWDBDatabaseCallback&) {
    return RWDBDatabase(rwdb::detail::OpenDatabase(
        serverType.std(), {serverName.std(), user.std(), password.std(), databaseName.std()}));
}

// RWDBDatabase

RWDBDatabase::RWDBDatabase() = default;
RWDBDatabase::RWDBDatabase(std::shared_ptr<DatabaseImpl> impl) : impl_(std::move(impl)) {}

bool RWDBDatabase::isValid() const {
    return impl_ && impl_->valid();
}
RWDBStatus RWDBDatabase::status() const {
    return impl_ ? impl_->status() : Invalid("database");
}

// A failed connect still gives a handle with an implementation behind it; isValid() is false and
// status() tells why. A database handle that was never set up gives an empty connection.
RWDBConnection RWDBDatabase::connection() const {
    if (!impl_) {
        return RWDBConnection();
    }
    RWDBStatus status;
    std::unique_ptr<rwdb::detail::BackendConnection> backend = impl_->Connect(
        status, rwdb::detail::ConnectDeadline(std::chrono::milliseconds(0), rwdb::Deadline::max()));
    return RWDBConnection(std::make_shared<ConnectionImpl>(impl_, std::move(backend), status));
}

// Records the name without contacting the server. Whether the table exists shows when a reader
// runs its select.
RWDBTable RWDBDatabase::table(const RWCString& name) const {
    if (!impl_) {
        return RWDBTable();
    }
    auto state = std::make_shared<TableState>();
    state->database = impl_;
    state->name = name.std();
    return RWDBTable(state);
}

// RWDBConnection

RWDBConnection::RWDBConnection() = default;
RWDBConnection::RWDBConnection(std::shared_ptr<ConnectionImpl> impl) : impl_(std::move(impl)) {}

bool RWDBConnection::isValid() const {
    return impl_ && impl_->valid();
}
RWDBStatus RWDBConnection::status() const {
    return impl_ ? impl_->status() : Invalid("connection");
}

RWDBResult RWDBConnection::executeSql(const RWCString& sql) const {
    if (!impl_) {
        auto result = std::make_shared<ResultState>();
        result->status = rwdb::detail::NotConnected();
        return RWDBResult(result);
    }
    return RWDBResult(impl_->Execute(sql.std()));
}

RWDBDatabase RWDBConnection::database() const {
    if (!impl_) {
        return RWDBDatabase();
    }
    return RWDBDatabase(impl_->database());
}

bool RWDBConnection::IsAlive() const {
    return impl_ && impl_->IsAlive();
}
bool RWDBConnection::Reconnect() {
    return impl_ && impl_->Reconnect();
}
bool RWDBConnection::RestoreSession() {
    return impl_ && impl_->RestoreSession();
}
void RWDBConnection::SetQueryTimeout(std::chrono::milliseconds timeout) {
    if (impl_) {
        impl_->SetQueryTimeout(timeout);
    }
}
void RWDBConnection::SetDeadline(rwdb::Deadline deadline) {
    if (impl_) {
        impl_->SetDeadline(deadline);
    }
}

// RWDBCallerSql

RWDBCallerSql::RWDBCallerSql(const RWDBConnection& connection, bool active)
    : impl_(active ? connection.impl() : nullptr) {
    // An inactive scope, or a connection that was not set up, leaves impl_ null, and then the
    // destructor does nothing either, so begin and end stay paired. Otherwise the scope shares
    // ownership, and the connection outlives it.
    if (impl_) {
        impl_->BeginCallerSql();
    }
}

RWDBCallerSql::~RWDBCallerSql() {
    if (impl_) {
        impl_->EndCallerSql();
    }
}

// RWDBResult

RWDBResult::RWDBResult() = default;
RWDBResult::RWDBResult(std::shared_ptr<ResultState> state) : state_(std::move(state)) {}

RWDBStatus RWDBResult::status() const {
    return state_ ? state_->status : RWDBStatus();
}

RWDBTable RWDBResult::table() const {
    auto table = std::make_shared<TableState>();
    // An empty handle gets a blank ResultState, so that TableState::Rows has something to return:
    // a plain reader finds no rows, and a bulk reader reports a usage error.
    table->result = state_ ? state_ : std::make_shared<ResultState>();
    return RWDBTable(table);
}

// RWDBTable

RWDBTable::RWDBTable() = default;
RWDBTable::RWDBTable(std::shared_ptr<TableState> state) : state_(std::move(state)) {}

bool RWDBTable::isValid() const {
    return status().isValid();
}

RWDBStatus RWDBTable::status() const {
    if (!state_) {
        return Invalid("table");
    }
    // For a result's table this is the outcome of the statement; for a named one it is the state
    // of the database, which says nothing about the table itself.
    return state_->result ? state_->result->status : state_->database->status();
}

// Shared by the three reader factories. A null connection makes a named table open a session of
// its own; a table of a result ignores the connection, as its rows are already tied to one.
template <class Reader, class State>
Reader RWDBTable::OpenReader(const RWDBConnection* connection) const {
    if (!state_) {
        return Reader();
    }
    auto reader = std::make_shared<State>();
    reader->Open(state_->Rows(connection));
    return Reader(reader);
}

RWCString RWDBTable::name() const {
    return state_ ? RWCString(state_->name) : RWCString();
}

RWDBReader RWDBTable::reader(size_t) const {
    return OpenReader<RWDBReader, ReaderState>(nullptr);
}

RWDBReader RWDBTable::reader(const RWDBConnection& connection, size_t) const {
    return OpenReader<RWDBReader, ReaderState>(&connection);
}

RWDBBulkReader RWDBTable::bulkReader(const RWDBConnection& connection) const {
    return OpenReader<RWDBBulkReader, BulkReaderState>(&connection);
}

// Problems found here are stored in the inserter's status instead of being returned. Those paths
// leave its connection null, which is sound because BulkInserterState::Execute looks at the status
// first.
RWDBBulkInserter RWDBTable::bulkInserter(const RWDBConnection& connection) const {
    auto inserter = std::make_shared<BulkInserterState>();
    if (!state_ || state_->result) {
        inserter->status = RWDBStatus(RWDBStatus::kInvalidUsage,
                                      "bulk inserter: needs a named table of a database");
    } else if (!connection.isValid()) {
        inserter->status = rwdb::detail::NotConnected("bulk inserter: not connected");
    } else if (state_->name.find('\0') != std::string::npos) {
        // The backends name the table in a C string: it would end at the NUL.
        inserter->status =
            RWDBStatus(RWDBStatus::kRefused, "bulk inserter: a NUL byte in the table name");
    } else {
        inserter->connection = connection.impl();
        // The name is translated here because a bulk insert does not pass through
        // ConnectionImpl::Execute, where statements are translated.
        inserter->table = rwdb::TranslateTableName(state_->name, inserter->connection->dialect());
    }
    return RWDBBulkInserter(inserter);
}

// RWDBReader

RWDBReader::RWDBReader() = default;
RWDBReader::RWDBReader(std::shared_ptr<ReaderState> state) : state_(std::move(state)) {}

RWDBStatus RWDBReader::status() const {
    if (!state_) {
        return Invalid("reader");
    }
    // An error of the statement or stream goes before misuse of the reader, which is often just
    // its consequence, such as reading a column when no row came.
    const RWDBStatus& stream = state_->rows->ReadStatus();
    return stream.isValid() ? state_->status : stream;
}

// Moves to the next row and returns a non-null pointer while there is one, so it can drive a while
// loop. The pointer serves as a truth value, not as something to use.
void* RWDBReader::operator()() {
    if (!state_ || !state_->status.isValid()) {
        return nullptr;
    }
    // Each row starts again at its first column, so columns left unread in the row before are
    // simply skipped.
    state_->column = 0;
    state_->on_row = state_->rows->Advance();
    if (state_->on_row) {
        state_->columns = state_->rows->cursor->ColumnCount();
    }
    return state_->on_row ? state_.get() : nullptr;
}

template <class T>
RWDBReader& RWDBReader::Take(T& value) {
    if (state_) {
        state_->Read(value);
    }
    return *this;
}

RWDBReader& RWDBReader::operator>>(int& value) {
    return Take(value);
}
RWDBReader& RWDBReader::operator>>(unsigned int& value) {
    return Take(value);
}
RWDBReader& RWDBReader::operator>>(unsigned short& value) {
    return Take(value);
}
RWDBReader& RWDBReader::operator>>(RWCString& value) {
    return Take(value.std());
}
RWDBReader& RWDBReader::operator>>(std::string& value) {
    return Take(value);
}

// RWDBBulkReader

RWDBBulkReader::RWDBBulkReader() = default;
RWDBBulkReader::RWDBBulkReader(std::shared_ptr<BulkReaderState> state) : state_(std::move(state)) {}

// Keeps the buffer's address, so the buffer must stay in place for as long as the reader fetches.
// Buffers take the result's columns in the order they are bound.
RWDBBulkReader& RWDBBulkReader::operator<<(RWDBTBuffer<int>& buffer) {
    if (state_) {
        state_->buffers.push_back(rwdb::detail::FetchColumn{&buffer, nullptr});
    }
    return *this;
}
RWDBBulkReader& RWDBBulkReader::operator<<(RWDBTBuffer<RWCString>& buffer) {
    if (state_) {
        state_->buffers.push_back(rwdb::detail::FetchColumn{nullptr, &buffer});
    }
    return *this;
}

bool RWDBBulkReader::isValid() const {
    return state_ && state_->valid();
}

RWDBStatus RWDBBulkReader::status() const {
    if (!state_) {
        return Invalid("bulk reader");
    }
    const RWDBStatus& stream = state_->rows->ReadStatus();
    return stream.isValid() ? state_->status : stream;
}

size_t RWDBBulkReader::operator()() {
    return state_ ? state_->Fetch() : 0;
}

// RWDBBulkInserter

RWDBBulkInserter::RWDBBulkInserter() = default;
RWDBBulkInserter::RWDBBulkInserter(std::shared_ptr<BulkInserterState> state)
    : state_(std::move(state)) {}

// Binds by address and in column order. The contents are read at execute, so the same buffers can
// be refilled and sent again without binding them anew.
RWDBBulkInserter& RWDBBulkInserter::operator<<(RWDBTBuffer<int>& buffer) {
    if (state_) {
        state_->columns.push_back(BulkColumn{&buffer, nullptr});
    }
    return *this;
}
RWDBBulkInserter& RWDBBulkInserter::operator<<(RWDBTBuffer<RWCString>& buffer) {
    if (state_) {
        state_->columns.push_back(BulkColumn{nullptr, &buffer});
    }
    return *this;
}

// Speaks of the setup by bulkInserter alone; a failed execute is told by the result it returns and
// does not make the inserter invalid.
bool RWDBBulkInserter::isValid() const {
    return state_ && state_->status.isValid();
}
RWDBStatus RWDBBulkInserter::status() const {
    return state_ ? state_->status : Invalid("bulk inserter");
}

// Wraps the outcome in a result without a cursor, so it has a status but no rows to read.
RWDBResult RWDBBulkInserter::execute(size_t rows) {
    auto result = std::make_shared<ResultState>();
    result->status = state_ ? state_->Execute(rows) : Invalid("bulk inserter");
    return RWDBResult(result);
}
