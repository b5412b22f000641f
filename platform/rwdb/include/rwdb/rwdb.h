// A small database-access kit: the RWDB* classes the engine relies on, over
// SQLite (the embedded default) and PostgreSQL.
//
// Statements are T-SQL as the engine writes them; the kit translates them for
// the backend (see rwdb/dialect.h) and reports every failure through
// RWDBStatus, never by throwing.
//
// Choosing and locating a database (RWDBManager::database):
//   serverType "sqlite" (or empty): serverName is a directory and databaseName
//     names the primary database, whose file <dir>/<databaseName>.db must
//     exist. Every connection opens an in-memory main database and ATTACHes
//     each <dir>/<stem>.db whose stem is an identifier ([A-Za-z_][A-Za-z0-9_]*)
//     under its stem, the primary first, the rest by name (at most 10 in all),
//     so "zemdb..tbl" and "topodb..tbl" both resolve on one connection. Each
//     file runs in WAL mode; a locked file is waited for until the call's
//     deadline (without one, up to 5 s); LIKE is
//     case-sensitive; temp tables live in memory. user and password are unused.
//   serverType "postgresql": serverName is "host[:port]" or a socket directory
//     ("/path[:port]"); databaseName is the PostgreSQL database; each T-SQL
//     database name (zemdb, topodb) is a schema in it. user and password go to
//     the server as connection parameters; the password never appears in a
//     status message. Sessions run with client_encoding UTF8 and
//     standard_conforming_strings on; text compares and sorts by bytes when the
//     database has C collation (the test cluster is created that way).
//   serverType is compared case-insensitively; any other value gives an
//   invalid database.
// What stays each backend's own: NULLs sort first on SQLite and last on
// PostgreSQL; a text longer than its column is kept by SQLite and refused by
// PostgreSQL.
//
// Handles (RWDBDatabase, RWDBConnection, RWDBResult, RWDBTable, RWDBReader,
// RWDBBulkReader, RWDBBulkInserter) are cheap to copy; copies share one state.
// A database may hand out connections to many threads at once; a connection and
// everything made from it is used by one thread at a time.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace rwdb {

// A point in time by which a call must be over; max() is no bound.
using Deadline = std::chrono::steady_clock::time_point;

// Bounds every wait the calling thread makes in the kit while it lives:
// opening a database or a connection, reconnecting, statements, fetches,
// bulk inserts, busy locks. Scopes nest; the earliest deadline holds. A wait
// that reaches it fails as a timeout (kNotConnected).
class ScopedDeadline {
  public:
    // A scope without a bound of its own, for Tighten to narrow.
    ScopedDeadline();
    explicit ScopedDeadline(Deadline deadline);
    ~ScopedDeadline();
    ScopedDeadline(const ScopedDeadline&) = delete;
    ScopedDeadline& operator=(const ScopedDeadline&) = delete;

    // The calling thread's bound: max() outside every scope.
    static Deadline Current();
    // Narrows the innermost scope, so that what the thread does after this
    // within that scope is bounded too; nothing outside every scope.
    static void Tighten(Deadline deadline);

  private:
    Deadline outer_;
};

}  // namespace rwdb

namespace rwdb::detail {
class DatabaseImpl;
class ConnectionImpl;
struct ResultState;
struct TableState;
struct ReaderState;
struct BulkReaderState;
struct BulkInserterState;
}  // namespace rwdb::detail

class RWDBDatabase;
class RWDBConnection;
class RWDBResult;
class RWDBTable;
class RWDBReader;
class RWDBBulkReader;
class RWDBBulkInserter;

// The kit's text type: SQL, names and text columns.
class RWCString {
  public:
    RWCString() = default;
    RWCString(const char* text) : text_(text ? text : "") {}
    RWCString(const std::string& text) : text_(text) {}
    RWCString(std::string&& text) : text_(std::move(text)) {}

    const char* data() const { return text_.c_str(); }
    size_t length() const { return text_.size(); }
    bool isNull() const { return text_.empty(); }  // empty and NULL are one thing here

    const std::string& std() const { return text_; }
    std::string& std() { return text_; }
    operator const std::string&() const { return text_; }

    RWCString& operator+=(const RWCString& more) {
        text_ += more.text_;
        return *this;
    }
    RWCString& operator+=(const char* more) {
        text_ += more ? more : "";
        return *this;
    }
    RWCString& operator+=(char c) {
        text_ += c;
        return *this;
    }

  private:
    std::string text_;
};

inline RWCString operator+(const RWCString& a, const RWCString& b) {
    RWCString r(a);
    r += b;
    return r;
}
inline bool operator==(const RWCString& a, const RWCString& b) {
    return a.std() == b.std();
}
inline bool operator!=(const RWCString& a, const RWCString& b) {
    return a.std() != b.std();
}
inline bool operator<(const RWCString& a, const RWCString& b) {
    return a.std() < b.std();
}

// Outcome of an operation: errorCode() 0 means success.
class RWDBStatus {
  public:
    // Error codes. kServerError is what the backend itself refused; injected
    // faults (rwdb/fault.h) report with the code of the failure they imitate.
    enum ErrorCode : int {
        kOk = 0,
        kServerError = 1,   // the backend refused a statement, open or fetch
        kNotConnected = 2,  // no open connection, or the server went away
        kInvalidUsage = 3,  // the kit was asked for something it cannot do
        kRefused = 4,       // the kit refused the statement or a value (rwdb/dialect.h; a NUL byte)
        kResultClosed = 5,  // a later statement on the connection closed this result
    };

    RWDBStatus() = default;
    RWDBStatus(int code, std::string message) : code_(code), message_(std::move(message)) {}

    int errorCode() const { return code_; }
    bool isValid() const { return code_ == 0; }
    // The backend's own text for a failure (never the password); "" when valid.
    std::string message() const { return message_; }

  private:
    int code_ = 0;
    std::string message_;
};

struct RWDBDatabaseCallback {};

class RWDBManager {
  public:
    // Opens (and checks) a database; see the top of this file for the meaning
    // of the arguments per backend. The result is invalid, with the reason in
    // its status, when the database cannot be reached.
    static RWDBDatabase database(const RWCString& serverType, const RWCString& serverName,
                                 const RWCString& user, const RWCString& password,
                                 const RWCString& databaseName,
                                 const RWDBDatabaseCallback& callback = RWDBDatabaseCallback());
};

class RWDBDatabase {
  public:
    RWDBDatabase();  // invalid
    bool isValid() const;
    RWDBStatus status() const;

    // A new backend connection; check its isValid()/status(). Thread-safe.
    // Opening waits until the thread's ScopedDeadline, without one at most
    // 10 s.
    RWDBConnection connection() const;
    // A named table, for bulkInserter and reader; "db..name" and "#name" are
    // translated like statement text ("#name" is a session temp table).
    RWDBTable table(const RWCString& name) const;

    explicit RWDBDatabase(std::shared_ptr<rwdb::detail::DatabaseImpl> impl);

  private:
    std::shared_ptr<rwdb::detail::DatabaseImpl> impl_;
};

class RWDBConnection {
  public:
    RWDBConnection();  // invalid
    bool isValid() const;
    RWDBStatus status() const;

    // Runs one T-SQL statement (translated for the backend; a second statement
    // in the text is refused with kRefused, by the translator or by the backend
    // itself: PostgreSQL runs it through the extended protocol, SQLite refuses
    // text after the first statement). The result's status tells
    // success; rows stream through its table's readers. A new
    // statement (or bulk insert) closes the previous result of this
    // connection: its readers then report kResultClosed.
    RWDBResult executeSql(const RWCString& sql) const;
    RWDBDatabase database() const;

    // Cheap liveness check, no round trip. SQLite: false once an error said
    // a database file is gone, damaged or unreadable, or when a database
    // file on disk is no longer the one opened (replaced or deleted); the
    // files are looked at at most every 100 ms per connection, so such a
    // change is seen by the first check 100 ms after it, or earlier.
    // PostgreSQL: looks at the socket without blocking, so a server-side
    // terminate is seen; false after a timed-out statement.
    bool IsAlive() const;
    // Re-opens the connection in place (temp tables and open results are
    // gone); true when it is usable again. Resetting the session and, when
    // that fails, opening a new one share one bound: the connection's
    // deadline and the thread's, else the query timeout, else 10 s.
    bool Reconnect();
    // For a pool, on every lease: puts the session back into the kit's state.
    // Closes a result left open, rolls back a transaction left open, drops the
    // "#" temp tables created through this connection and never dropped, and
    // restores the settings the kit relies on (PostgreSQL: as libpq reports
    // them; they are also checked before every statement); after caller text
    // (RWDBCallerSql), whatever of the session it touched (see there). Costs
    // a round trip only for what it has to undo. False when that fails: Reconnect then.
    bool RestoreSession();
    // Bounds every later statement, fetch and bulk insert on this connection
    // (0, the default: no bound; it survives Reconnect). PostgreSQL: a
    // statement still running then is cancelled on the server, the call
    // fails with kNotConnected and the connection is broken (IsAlive false)
    // until Reconnect; each wait for the server's rows has the whole bound.
    // SQLite: the statement is interrupted the same way; a fetch (a reader's
    // row, or the rows of one bulk reader call) has the bound as a whole.
    void SetQueryTimeout(std::chrono::milliseconds timeout);
    // Bounds everything this connection does until the next call (max(): no
    // bound), on top of the query timeout: Reconnect, RestoreSession,
    // statements, fetches, bulk inserts. A pool sets it for a lease, so that
    // all the lease's waits draw from one deadline.
    void SetDeadline(rwdb::Deadline deadline);

    explicit RWDBConnection(std::shared_ptr<rwdb::detail::ConnectionImpl> impl);
    const std::shared_ptr<rwdb::detail::ConnectionImpl>& impl() const { return impl_; }

  private:
    std::shared_ptr<rwdb::detail::ConnectionImpl> impl_;
};

// While it lives, every statement run on the connection is caller-supplied
// text (a statement or a condition a caller hands in) and may only read:
// PostgreSQL runs each in a read-only transaction, so the server refuses any
// write, data-modifying CTEs included; SQLite refuses one that
// sqlite3_stmt_readonly does not pass, and ATTACH, DETACH, every PRAGMA
// (table-valued pragma functions too), transactions, load_extension and
// fts3_tokenizer. A refused statement fails with the backend's message.
// Nothing a caller's text changed reaches a later lease: PostgreSQL resets the
// session (settings, locks, prepared statements, listens and cursors, as
// DISCARD ALL does) in the round trip of the rollback that ends the text's
// transaction, or at the next RestoreSession when that failed; on SQLite such
// text cannot leave anything, so RestoreSession reopens only when the
// library's own statements changed a setting. Other leases pay nothing.
// Scopes nest; inactive (false) does nothing. Same thread as the connection.
class RWDBCallerSql {
  public:
    explicit RWDBCallerSql(const RWDBConnection& connection, bool active = true);
    ~RWDBCallerSql();
    RWDBCallerSql(const RWDBCallerSql&) = delete;
    RWDBCallerSql& operator=(const RWDBCallerSql&) = delete;

  private:
    std::shared_ptr<rwdb::detail::ConnectionImpl> impl_;
};

class RWDBResult {
  public:
    RWDBResult();  // a valid result without rows
    RWDBStatus status() const;
    // The rows of the statement (its first and only result set).
    RWDBTable table() const;

    explicit RWDBResult(std::shared_ptr<rwdb::detail::ResultState> state);

  private:
    std::shared_ptr<rwdb::detail::ResultState> state_;
};

// Either the rows of a result or a named table of the database.
class RWDBTable {
  public:
    RWDBTable();  // invalid
    bool isValid() const;
    RWDBStatus status() const;
    RWCString name() const;  // "" for the rows of a result

    // On a result's rows: readers over that one stream (the connection
    // argument is not needed and ignored; every reader continues where the
    // last stopped). On a named table: "select * from" the table, on the
    // given connection or on a new one. cache is accepted and ignored. A bulk
    // reader on the result of a statement without a result set is invalid
    // (kInvalidUsage); a plain reader there gives no row.
    RWDBReader reader(size_t cache = 0) const;
    RWDBReader reader(const RWDBConnection& connection, size_t cache = 0) const;
    RWDBBulkReader bulkReader(const RWDBConnection& connection) const;
    // Named tables only.
    RWDBBulkInserter bulkInserter(const RWDBConnection& connection) const;

    explicit RWDBTable(std::shared_ptr<rwdb::detail::TableState> state);

  private:
    template <class Reader, class State>
    Reader OpenReader(const RWDBConnection* connection) const;

    std::shared_ptr<rwdb::detail::TableState> state_;
};

// Reads rows one at a time. After operator() gave a row, each >> takes the next
// column of it. NULL reads as 0 or "". Text read into a number reads like atoi
// (leading blanks, a sign, digits; anything else 0); values wider than the
// target wrap (a stored -1 read into unsigned int gives 4294967295). Reading
// past the last column leaves the target alone and makes the status an error.
class RWDBReader {
  public:
    RWDBReader();  // invalid
    RWDBStatus status() const;

    // Advances to the next row: non-NULL while there is one; NULL at the end
    // or on an error (see status()).
    void* operator()();

    RWDBReader& operator>>(int& value);
    RWDBReader& operator>>(unsigned int& value);
    RWDBReader& operator>>(unsigned short& value);
    RWDBReader& operator>>(RWCString& value);
    RWDBReader& operator>>(std::string& value);

    explicit RWDBReader(std::shared_ptr<rwdb::detail::ReaderState> state);

  private:
    template <class T>
    RWDBReader& Take(T& value);

    std::shared_ptr<rwdb::detail::ReaderState> state_;
};

// One column's values for a bulk read or a bulk insert, with a NULL flag per
// entry. T is int or RWCString.
template <class T>
class RWDBTBuffer {
  public:
    explicit RWDBTBuffer(size_t entries = 1) : values_(entries), nulls_(entries, 0) {}

    size_t entries() const { return values_.size(); }
    T& operator[](size_t i) { return values_[i]; }
    const T& operator[](size_t i) const { return values_[i]; }

    bool isNull(size_t i) const { return nulls_[i] != 0; }
    void setNull(size_t i) { nulls_[i] = 1; }
    void unsetNull(size_t i) { nulls_[i] = 0; }

  private:
    std::vector<T> values_;
    std::vector<unsigned char> nulls_;
};

// Fetches rows into bound buffers. The buffers must outlive the reader's use.
class RWDBBulkReader {
  public:
    RWDBBulkReader();  // invalid
    // Binds the next column (column order).
    RWDBBulkReader& operator<<(RWDBTBuffer<int>& buffer);
    RWDBBulkReader& operator<<(RWDBTBuffer<RWCString>& buffer);

    bool isValid() const;
    RWDBStatus status() const;

    // Fills the bound buffers with up to min(entries) rows and returns how
    // many; 0 at the end. A NULL int reads as 0 and a NULL text as "", both
    // with isNull true. A failure (also in mid-stream) returns 0 and makes the
    // status an error, so a short end is never silent.
    size_t operator()();

    explicit RWDBBulkReader(std::shared_ptr<rwdb::detail::BulkReaderState> state);

  private:
    std::shared_ptr<rwdb::detail::BulkReaderState> state_;
};

// Inserts bound buffers as rows of a named table in one operation: COPY on
// PostgreSQL; one prepared INSERT in one transaction on SQLite. A "#" temp
// table is analysed afterwards for the planner: on SQLite always, on
// PostgreSQL when at least 5000 rows went in (below that the planner's guess
// gives the same or a better plan).
class RWDBBulkInserter {
  public:
    RWDBBulkInserter();  // invalid
    // Binds the next column (table column order).
    RWDBBulkInserter& operator<<(RWDBTBuffer<int>& buffer);
    RWDBBulkInserter& operator<<(RWDBTBuffer<RWCString>& buffer);

    bool isValid() const;
    RWDBStatus status() const;

    // Inserts the first `rows` entries of every bound buffer as `rows` rows;
    // entries with isNull go in as NULL. All rows go in or none; a text
    // holding a NUL byte is refused (kRefused) before anything is sent.
    RWDBResult execute(size_t rows);

    explicit RWDBBulkInserter(std::shared_ptr<rwdb::detail::BulkInserterState> state);

  private:
    std::shared_ptr<rwdb::detail::BulkInserterState> state_;
};
