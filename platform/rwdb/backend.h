// The interface between the kit's handles (kit.cpp) and a backend
// (sqlite/, postgresql/). Internal: nothing outside platform/rwdb includes it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rwdb/dialect.h"
#include "rwdb/rwdb.h"

namespace rwdb::detail {

using rwdb::Deadline;

// One column of a bulk insert: exactly one of the two is set.
struct BulkColumn {
    const RWDBTBuffer<int>* ints = nullptr;
    const RWDBTBuffer<RWCString>* texts = nullptr;
};

// Narrowing as two's-complement wrap-around (a stored -1 read into unsigned
// int gives 4294967295).
template <class T>
T Wrap(int64_t value) {
    return static_cast<T>(static_cast<uint64_t>(value));
}

// Where a bulk fetch puts one column: exactly one of the two is set.
struct FetchColumn {
    RWDBTBuffer<int>* ints = nullptr;
    RWDBTBuffer<RWCString>* texts = nullptr;
};

// The bulk fetch's loop, once for every cursor: up to `capacity` rows, each
// taken by next(), into entries 0.. of `columns` (column c from
// values.Integer or values.Text, NULL flags set). The number of rows read.
template <class Next, class Values>
size_t FillRows(const std::vector<FetchColumn>& columns, size_t capacity, Next&& next,
                const Values& values) {
    size_t count = 0;
    while (count < capacity && next()) {
        for (size_t c = 0; c < columns.size(); ++c) {
            const FetchColumn& column = columns[c];
            bool present = false;
            if (column.ints != nullptr) {
                int64_t value = 0;
                present = values.Integer(c, value);
                (*column.ints)[count] = Wrap<int>(value);
                present ? column.ints->unsetNull(count) : column.ints->setNull(count);
            } else {
                present = values.Text(c, (*column.texts)[count].std());
                present ? column.texts->unsetNull(count) : column.texts->setNull(count);
            }
        }
        ++count;
    }
    return count;
}

// The rows of one statement, streamed. Used by one thread at a time; the
// backend connection that made it outlives it.
class Cursor {
  public:
    virtual ~Cursor() = default;
    // Moves to the next row: true with a row; false at the end or on a failure,
    // which status() then holds. The first row was already fetched by the
    // statement itself, so that its status was known.
    virtual bool Next() = 0;
    virtual size_t ColumnCount() const = 0;
    // A column of the current row; false when it is NULL (then 0 or "").
    // Text reads into a number like atoi. One call per value: this is the
    // bulk read's inner loop.
    virtual bool Integer(size_t column, int64_t& value) const = 0;
    virtual bool Text(size_t column, std::string& out) const = 0;
    // A bulk fetch: the next rows into `columns` (at least as many columns
    // as there are buffers), up to `capacity` of them, under one bound (a
    // backend may read the clock once for them all). Fewer than `capacity`
    // at the end of the stream or on a failure, which status() then holds.
    virtual size_t Fill(const std::vector<FetchColumn>& columns, size_t capacity) {
        return FillRows(
            columns, capacity, [this] { return Next(); }, *this);
    }
    // Ends the stream early (the backend may have to discard or cancel the
    // rest); Next() then gives false. Safe to call more than once.
    virtual void Close() = 0;

    const RWDBStatus& status() const { return status_; }

  protected:
    RWDBStatus status_;
};

// One session with the server. Used by one thread at a time.
class BackendConnection {
  public:
    virtual ~BackendConnection() = default;
    // Runs one translated statement; `status` tells success. Returns a cursor
    // when the statement yields rows (possibly none), else null.
    virtual std::unique_ptr<Cursor> Execute(const std::string& sql, RWDBStatus& status) = 0;
    // The same for caller-supplied text, which must only read: PostgreSQL runs
    // it in a read-only transaction that ends with its rows (the session is
    // reset in the rollback's round trip), SQLite refuses a statement that
    // sqlite3_stmt_readonly does not pass (and ATTACH, DETACH, any PRAGMA,
    // transactions, the functions that change the session). A refusal is a
    // failed status with the backend's message.
    virtual std::unique_ptr<Cursor> ExecuteReadOnly(const std::string& sql, RWDBStatus& status) = 0;
    // Inserts the first `rows` entries of `columns` into `table` (a translated
    // name) as one operation: all rows or none.
    virtual RWDBStatus BulkInsert(const std::string& table, const std::vector<BulkColumn>& columns,
                                  size_t rows) = 0;
    virtual bool IsAlive() = 0;
    // Resets the session in place, waiting no longer than `deadline`.
    virtual bool Reconnect(RWDBStatus& status, Deadline deadline) = 0;
    // Ends what a lease may have left on the session: an open transaction
    // (rolled back) and changed settings the kit relies on. Free when there
    // is nothing to undo; false with `status` when the session cannot be
    // restored.
    virtual bool RestoreSession(RWDBStatus& status) = 0;
    // After caller-supplied text: whatever that text could change back to a
    // new session's state (PostgreSQL: what DISCARD ALL resets but temp
    // objects, which caller text cannot make, unless the rollback that ended
    // it did so already; SQLite: nothing can be left, so only a session whose
    // settings may have changed is reopened). False with `status` when that
    // fails.
    virtual bool ResetSession(RWDBStatus& status) = 0;
    // See RWDBConnection::SetQueryTimeout; 0 is no bound.
    virtual void SetQueryTimeout(std::chrono::milliseconds timeout) = 0;
    // See RWDBConnection::SetDeadline; max() is no bound.
    virtual void SetDeadline(Deadline deadline) = 0;
};

// A located database; opens sessions on it. Immutable after creation, so
// Connect may run on many threads at once.
class Backend {
  public:
    virtual ~Backend() = default;
    virtual Dialect dialect() const = 0;
    // A new session, or null with the reason in `status`; waits no longer
    // than `deadline`.
    virtual std::unique_ptr<BackendConnection> Connect(RWDBStatus& status,
                                                       Deadline deadline) const = 0;
};

struct OpenParams {
    std::string server_name;
    std::string user;
    std::string password;
    std::string database_name;
};

// Each locates the database and checks it with one session; null with the
// reason in `status` when that fails.
std::unique_ptr<Backend> OpenSqlite(const OpenParams& params, RWDBStatus& status);
#ifdef COMMDB_RWDB_WITH_POSTGRESQL
std::unique_ptr<Backend> OpenPostgres(const OpenParams& params, RWDBStatus& status);
#endif

inline RWDBStatus NotConnected(std::string why = "not connected") {
    return RWDBStatus(RWDBStatus::kNotConnected, std::move(why));
}

// How long one wait may last: until `timeout` from now (0: no bound of its
// own), the connection's deadline or the thread's, whichever comes first.
Deadline WaitDeadline(std::chrono::milliseconds timeout, Deadline connection);
// The same for opening a session, which is never unbounded: 10 s when
// nothing else bounds it.
Deadline ConnectDeadline(std::chrono::milliseconds timeout, Deadline connection);
// Milliseconds left until deadline, for poll(): 0 when it has passed, -1
// (wait for ever) for max(), never more than an int holds.
int PollMs(Deadline deadline);

// Value rules shared by the backends (value.cpp).

// atoi-like: leading white space, an optional sign, digits; anything else
// ends the number (no digits: 0). Overlong values wrap.
int64_t LeadingInteger(const char* text, size_t length);
// The convert(int, x) rule: optional blanks (space, tab, CR, LF), an optional
// sign, digits, optional blanks, within int32. False when x is anything else.
bool StrictInt32(const char* text, size_t length, int32_t& value);

// Overwrites a secret in place (so it does not linger in freed memory) and
// empties it.
void Wipe(std::string& secret);

}  // namespace rwdb::detail
