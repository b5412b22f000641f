// The skeleton every query member shares: not-initialised guard, connection
// lease, catch-all, failure triple, direct and bulk reading. Members state only
// their SQL and what they do with each row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "osk_commdb_internal.h"

namespace commdb {

struct SourcePos {
    const char* file;
    int line;
};
#define COMMDB_HERE (::commdb::SourcePos{__FILE__, __LINE__})

// One argument of FormatSql: a number for %d, a text for %s. A text is
// taken with its length, so a NUL byte inside it stays in the statement (and
// the kit refuses the statement) instead of ending the text there.
class SqlArg {
  public:
    template <class T, std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>, int> = 0>
    SqlArg(T value) : number_(static_cast<int>(value)), is_text_(false) {
        static_assert(sizeof(T) <= sizeof(int), "%d takes int-sized numbers");
    }
    SqlArg(const std::string& text) : text_(text), is_text_(true) {}
    SqlArg(const RWCString& text) : text_(text.std()), is_text_(true) {}
    SqlArg(std::string_view text) : text_(text), is_text_(true) {}

    bool IsText() const { return is_text_; }
    int Number() const { return number_; }
    std::string_view Text() const { return text_; }

  private:
    int number_ = 0;
    std::string_view text_;
    bool is_text_;
};

template <class T>
constexpr bool kIsSqlArg = std::is_integral_v<T> || std::is_enum_v<T> ||
                           std::is_same_v<T, std::string> || std::is_same_v<T, RWCString> ||
                           std::is_same_v<T, std::string_view> ||
                           (std::is_array_v<T> &&
                            std::is_same_v<std::remove_cv_t<std::remove_extent_t<T>>, char>);

// Formats %d (a number), %s (a text, whole) and %%; any other directive, or
// arguments that do not match the directives, throw std::invalid_argument.
std::string FormatSqlArgs(std::string_view format, const SqlArg* args, std::size_t count);

template <class T>
SqlArg ToSqlArg(const T& value) {
    if constexpr (std::is_array_v<T>) {
        return SqlArg(std::string_view(value, std::extent_v<T> - 1));  // a literal
    } else {
        return SqlArg(value);
    }
}

// printf-like formatting into a string of whatever length the text needs:
// statements are never cut. Texts go in whole; a const char* (c_str(),
// data()) is refused at compile time because its length would be lost.
template <class... Args>
std::string FormatSql(std::string_view format, const Args&... args) {
    static_assert((kIsSqlArg<Args> && ...),
                  "FormatSql takes numbers and whole texts (std::string, RWCString, "
                  "literals), never a const char*, which would end at a NUL");
    const SqlArg list[] = {ToSqlArg(args)..., SqlArg(0)};
    return FormatSqlArgs(format, list, sizeof...(Args));
}

// atoi with a defined result for every text: atoi's where the number fits an
// int, INT_MAX or INT_MIN past either end.
int Atoi(const char* text);

// Ids go into SQL as the signed 32-bit numbers the int columns hold
// (4294967295 is written -1).
inline int SqlInt(unsigned int id) {
    return static_cast<int>(id);
}

// How a member logs a caught exception: the text form of RunLog at level 3,
// Error, or both (Error first).
enum class ExceptionLog { kRunLog, kError, kErrorPair };

// A member that runs text its caller wrote (a whole statement or a condition
// added to one) holds one of these on the connection around that statement:
// the kit lets the text only read and resets the session before the
// connection is leased again (rwdb.h). Text the library writes itself never
// takes it, so its leases keep their cost.
using CallerSql = RWDBCallerSql;

// The lease form a member uses; both lease from the same pool.
enum class LeaseForm { kFlagged, kPlain };

// How a direct read reports a failed statement: the member's text, then (as
// a rule) the SQL, then the status. Most members test the reader's error code;
// some test the result status instead. A NULL text logs no text of its own.
struct OnFailure {
    OnFailure(const char* failure_text, bool echo = true, bool by_result = false,
              char log_level = 3, bool as_error_too = false)
        : text(failure_text),
          echo_sql(echo),
          result_status(by_result),
          level(log_level),
          error_too(as_error_too) {}
    const char* text;
    bool echo_sql;
    bool result_status;
    char level;      // of the text; the SQL and the status are always notes
    bool error_too;  // the text goes to Error first, then to the run log
};

// Column kinds of a bulk read.
enum class Column { kInt, kText };

// Reads a bulk reader's rows in fetches of 200 (the buffers bound to it).
class BulkRows {
  public:
    static constexpr std::size_t kFetchRows = 200;

    BulkRows(RWDBBulkReader& reader, std::initializer_list<Column> columns)
        : BulkRows(reader, std::vector<Column>(columns)) {}
    BulkRows(RWDBBulkReader& reader, std::vector<Column> columns);
    ~BulkRows();
    BulkRows(const BulkRows&) = delete;
    BulkRows& operator=(const BulkRows&) = delete;
    // Rows in the next fetch; 0 at the end or after a failed fetch (see Failed).
    std::size_t Fetch();
    // Inline: row fills call these for every value.
    // A NULL int reads as 0.
    int Int(std::size_t column, std::size_t row) const {
        const RWDBTBuffer<int>& buffer = *ints_[slot_[column]];
        return buffer.isNull(row) ? 0 : buffer[row];
    }
    bool IsNull(std::size_t column, std::size_t row) const {
        return kinds_[column] == Column::kInt ? ints_[slot_[column]]->isNull(row)
                                              : texts_[slot_[column]]->isNull(row);
    }
    // A NULL text reads as "".
    std::string Text(std::size_t column, std::size_t row) const { return TextRef(column, row); }
    // The same without a copy: the fetch buffer's text, valid until the next Fetch.
    const std::string& TextRef(std::size_t column, std::size_t row) const {
        static const std::string kNull;
        const RWDBTBuffer<RWCString>& buffer = *texts_[slot_[column]];
        return buffer.isNull(row) ? kNull : buffer[row].std();
    }
    bool Failed() const { return !reader_.status().isValid(); }
    // Hands every row of every fetch to row(rows, i); false when the reader
    // is invalid or a fetch failed, also after some rows.
    template <class Row>
    bool ReadAll(Row&& row) {
        if (!reader_.isValid()) {
            return false;
        }
        while (const std::size_t n = Fetch()) {
            for (std::size_t i = 0; i < n; ++i) {
                row(static_cast<const BulkRows&>(*this), i);
            }
        }
        return !Failed();
    }

  private:
    RWDBBulkReader& reader_;
    std::vector<Column> kinds_;
    std::vector<std::size_t> slot_;  // column -> index in ints_ or texts_
    // Taken from the thread's stock and given back after the read: a read
    // then allocates no fetch buffer (large blocks, whose allocation makes the
    // heap consolidate everything the caller freed since), and its texts
    // reuse the room earlier reads gave them.
    std::vector<std::unique_ptr<RWDBTBuffer<int>>> ints_;
    std::vector<std::unique_ptr<RWDBTBuffer<RWCString>>> texts_;
};

}  // namespace commdb

// Friend of the engine: reaches its pool, run log and database helpers.
class CommDBFrame {
  public:
    explicit CommDBFrame(COskCommDBInternal& engine) : engine_(engine) {}

    // The not-initialised guard: traces and answers false when there is no pool.
    bool Ready() const;

    // guard, lease, catch-all: body(RWDBConnection&) gives the member's result;
    // it builds the member's SQL, so that an allocation failure there is
    // caught too. No pool or no free connection gives DBRC_FAILURE before any SQL.
    template <class Body>
    int Run(commdb::LeaseForm form, const char* exception_text, Body&& body,
            commdb::ExceptionLog log = commdb::ExceptionLog::kRunLog) {
        if (!Ready()) {
            return DBRC_FAILURE;
        }
        return CatchAll(exception_text, log, [&] {
            RWDBConnection* conn = nullptr;
            GuardConn guard(conn, engine_.GetDBConnMgr(), form == commdb::LeaseForm::kFlagged);
            return conn == nullptr ? static_cast<int>(DBRC_FAILURE) : body(*conn);
        });
    }

    // The frame of a member that runs on its caller's connection: guard,
    // DBRC_BAD_ARGUMENT for no connection, catch-all; body(RWDBConnection&)
    // gives the member's result.
    template <class Body>
    int RunOnCaller(RWDBConnection* conn, const char* exception_text, Body&& body,
                    commdb::ExceptionLog log = commdb::ExceptionLog::kError) {
        if (!Ready()) {
            return DBRC_FAILURE;
        }
        if (conn == nullptr) {
            return DBRC_BAD_ARGUMENT;
        }
        return CatchAll(exception_text, log, [&] { return body(*conn); });
    }

    // A failed allocation gives DBRC_NO_MEMORY, any other exception
    // DBRC_FAILURE; both log the member's exception text.
    template <class Body>
    int CatchAll(const char* exception_text, commdb::ExceptionLog log, Body&& body) {
        try {
            return body();
        } catch (const std::bad_alloc&) {
            LogException(exception_text, log);
            return DBRC_NO_MEMORY;
        } catch (...) {
            LogException(exception_text, log);
            return DBRC_FAILURE;
        }
    }

    // Direct reading: runs sql and hands each row to row(RWDBReader&), at most
    // max_rows of them; a row() that returns bool stops the read with false.
    // A failure is logged as `on_failure` says and gives DBRC_FAILURE; else
    // the number of rows handed over. `kept`, when given, receives the
    // statement's result (for members that log its status later).
    template <class Row>
    int ReadRows(const RWDBConnection& conn, const std::string& sql,
                 const commdb::OnFailure& on_failure, commdb::SourcePos pos, Row&& row,
                 std::size_t max_rows = std::numeric_limits<std::size_t>::max(),
                 RWDBResult* kept = nullptr) {
        return ReadRows(conn, sql, on_failure, on_failure, pos, row, max_rows, kept);
    }

    // The same for members that tell a failed statement (`on_failure`) from a
    // failed read of its rows (`on_read_failure`, logged with the reader's status).
    template <class Row>
    int ReadRows(const RWDBConnection& conn, const std::string& sql,
                 const commdb::OnFailure& on_failure, const commdb::OnFailure& on_read_failure,
                 commdb::SourcePos pos, Row&& row,
                 std::size_t max_rows = std::numeric_limits<std::size_t>::max(),
                 RWDBResult* kept = nullptr) {
        RWDBResult result = conn.executeSql(sql);
        if (kept != nullptr) {
            *kept = result;
        }
        RWDBReader reader = result.table().reader();
        const bool failed = on_failure.result_status ? !result.status().isValid()
                                                     : reader.status().errorCode() != 0;
        if (failed) {
            LogFailure(on_failure, sql, result.status(), pos);
            return DBRC_FAILURE;
        }
        int rows = 0;
        while (static_cast<std::size_t>(rows) < max_rows && reader()) {
            ++rows;
            if constexpr (std::is_same_v<decltype(row(reader)), bool>) {
                if (!row(reader)) {
                    break;
                }
            } else {
                row(reader);
            }
        }
        // A fetch that fails after some rows is a failure, not a short answer.
        if (reader.status().errorCode() != 0) {
            LogFailure(on_read_failure, sql, reader.status(), pos);
            return DBRC_FAILURE;
        }
        return rows;
    }

    // Bulk reading: sql through COskDBEngine::ExecuteSql into a bulk reader
    // with one 200-row buffer per column; row(rows, i) takes every row. 0 on
    // success. A failed run is logged by run_failed(code) and gives the code
    // when it is negative, else DBRC_DB_ERROR (the kit's codes are positive,
    // and a failure must never read as a count). An invalid reader or a fetch
    // that fails in mid-stream gives the failure triple and DBRC_DB_ERROR.
    template <class RunFailed, class Row>
    int BulkRead(const RWDBConnection& conn, const std::string& sql,
                 std::initializer_list<commdb::Column> columns, RunFailed&& run_failed,
                 const commdb::OnFailure& reader_failure, commdb::SourcePos pos, Row&& row) {
        RWDBBulkReader reader;
        const int rc = engine_.ExecuteSql(&conn, sql, reader);
        if (rc != 0) {
            run_failed(rc);
            return rc < 0 ? rc : static_cast<int>(DBRC_DB_ERROR);
        }
        commdb::BulkRows rows(reader, columns);
        if (rows.ReadAll(row)) {
            return 0;
        }
        LogFailure(reader_failure, sql, reader.status(), pos);
        return DBRC_DB_ERROR;
    }

    // Bulk reading in the other form: sql through the connection's
    // executeSql. An invalid result status logs only that status; an invalid
    // reader or a fetch that fails in mid-stream logs reader_text and the
    // reader's status; both give DBRC_DB_ERROR. Else row(rows, i) takes every
    // row and the result is 0.
    template <class Row>
    int BulkReadResult(RWDBConnection& conn, const std::string& sql,
                       std::initializer_list<commdb::Column> columns, const char* reader_text,
                       commdb::SourcePos pos, Row&& row) {
        RWDBResult result = conn.executeSql(sql);
        if (!result.status().isValid()) {
            PrintStatus(result.status(), pos);
            return DBRC_DB_ERROR;
        }
        RWDBBulkReader reader = result.table().bulkReader(conn);
        commdb::BulkRows rows(reader, columns);
        if (rows.ReadAll(row)) {
            return 0;
        }
        Log(reader_text);
        PrintStatus(reader.status(), pos);
        return DBRC_DB_ERROR;
    }

    // The failure triple: the member's text, the SQL (unless the member leaves
    // it out), the database status.
    void LogFailure(const commdb::OnFailure& on_failure, const std::string& sql,
                    const RWDBStatus& status, commdb::SourcePos pos);
    // Never throws: it runs inside catch blocks, perhaps short of memory.
    void LogException(const char* text, commdb::ExceptionLog log) noexcept;
    // RunLog(text, 3, ""), the form nearly every member message takes.
    void Log(const std::string& text);
    void PrintStatus(const RWDBStatus& status, commdb::SourcePos pos);
    exam::CDebugKit& Kit() { return engine_.m_objDebugKit; }

  private:
    COskCommDBInternal& engine_;
};
