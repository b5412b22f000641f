// Statements and their row streams: prepare, then step.
#include "internal.h"

namespace rwdb::sqlite {
namespace {

class SqliteCursor : public detail::Cursor {
  public:
    // `stmt` has been stepped once; `has_row` tells whether that gave a row.
    SqliteCursor(SqliteConnection& connection, StmtHandle stmt, bool has_row)
        : connection_(connection),
          stmt_(std::move(stmt)),
          columns_(static_cast<size_t>(sqlite3_column_count(stmt_.get()))),
          pending_(has_row) {
        if (!has_row) {
            stmt_.reset();
        }
    }

    bool Next() override {
        if (pending_) {
            pending_ = false;
            return true;
        }
        if (!stmt_) {
            return false;
        }
        connection_.Arm();
        const int rc = sqlite3_step(stmt_.get());
        if (rc == SQLITE_ROW) {
            return true;
        }
        if (rc != SQLITE_DONE) {
            status_ = connection_.Fail("fetch");
        }
        stmt_.reset();
        return false;
    }

    size_t ColumnCount() const override { return columns_; }

    bool Integer(size_t column, int64_t& value) const override {
        sqlite3_stmt* stmt = stmt_.get();
        const int i = Index(column);
        switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_NULL:
                value = 0;
                return false;
            case SQLITE_TEXT: {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                value = detail::LeadingInteger(text,
                                               static_cast<size_t>(sqlite3_column_bytes(stmt, i)));
                return true;
            }
            default:
                value = sqlite3_column_int64(stmt, i);  // REAL truncated
                return true;
        }
    }

    bool Text(size_t column, std::string& out) const override {
        sqlite3_stmt* stmt = stmt_.get();
        const int i = Index(column);
        // NULL is the only value without text (an empty blob reads as NULL too).
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        if (!text) {
            out.clear();
            return false;
        }
        out.assign(text, static_cast<size_t>(sqlite3_column_bytes(stmt, i)));
        return true;
    }

    void Close() override {
        pending_ = false;
        stmt_.reset();
    }

  private:
    static int Index(size_t column) { return static_cast<int>(column); }

    SqliteConnection& connection_;  // outlives its cursors
    StmtHandle stmt_;               // null once the stream ended
    size_t columns_;
    bool pending_;  // the row of the first step is not yet handed out
};

}  // namespace

StmtHandle SqliteConnection::Prepare(const std::string& sql, RWDBStatus& status) {
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(session_.db.get(), sql.c_str(), static_cast<int>(sql.size() + 1), &raw,
                           &tail) != SQLITE_OK) {
        status = Fail("prepare");
        return nullptr;
    }
    StmtHandle stmt(raw);
    // SQLite runs only the first statement; anything but blanks and comments
    // after it is refused, whatever the translator made of it.
    if (tail != nullptr && *tail != '\0') {
        sqlite3_stmt* more = nullptr;
        const int rc = sqlite3_prepare_v2(session_.db.get(), tail, -1, &more, nullptr);
        StmtHandle second(more);
        if (rc != SQLITE_OK || second) {
            status = RWDBStatus(RWDBStatus::kRefused,
                                "one statement per call: sqlite found text after the first");
            return nullptr;
        }
    }
    status = RWDBStatus();
    return stmt;
}

std::unique_ptr<detail::Cursor> SqliteConnection::Execute(const std::string& sql,
                                                          RWDBStatus& status) {
    if (!session_.db) {
        status = detail::NotConnected();
        return nullptr;
    }
    Arm();
    StmtHandle stmt = Prepare(sql, status);
    if (!stmt) {
        return nullptr;
    }
    return Start(std::move(stmt), status);
}

std::unique_ptr<detail::Cursor> SqliteConnection::ExecuteReadOnly(const std::string& sql,
                                                                  RWDBStatus& status) {
    if (!session_.db) {
        status = detail::NotConnected();
        return nullptr;
    }
    Arm();
    preparing_caller_sql_ = true;
    StmtHandle stmt = Prepare(sql, status);
    preparing_caller_sql_ = false;
    if (!stmt) {
        return nullptr;
    }
    if (sqlite3_stmt_readonly(stmt.get()) == 0) {
        status = RWDBStatus(RWDBStatus::kRefused,
                            "sqlite: caller-supplied SQL may only read, and this statement writes");
        return nullptr;
    }
    return Start(std::move(stmt), status);
}

std::unique_ptr<detail::Cursor> SqliteConnection::Start(StmtHandle stmt, RWDBStatus& status) {
    const int rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        status = Fail("execute");
        return nullptr;
    }
    if (sqlite3_column_count(stmt.get()) == 0) {
        return nullptr;
    }
    return std::make_unique<SqliteCursor>(*this, std::move(stmt), rc == SQLITE_ROW);
}

}  // namespace rwdb::sqlite
