// Statements and their row streams: prepare, then step.
#include <algorithm>
#include <charconv>
#include <list>
#include <new>
#include <string>
#include <string_view>

#include "../lex.h"
#include "internal.h"

namespace rwdb::sqlite {
namespace {

class SqliteCursor final : public detail::Cursor {
  public:
    // `stmt` has been stepped once; `has_row` tells whether that gave a row.
    // `kept` is the text the statement is kept under once the stream ends
    // (empty: finalised then).
    SqliteCursor(SqliteConnection& connection, StmtHandle stmt, bool has_row, std::string kept)
        : connection_(connection),
          stmt_(std::move(stmt)),
          kept_(std::move(kept)),
          columns_(static_cast<size_t>(sqlite3_column_count(stmt_.get()))),
          pending_(has_row) {
        if (!has_row) {
            End();
        }
    }
    ~SqliteCursor() override { End(); }

    bool Next() override {
        if (!pending_ && stmt_) {
            connection_.Arm();
        }
        return Step();
    }

    // One bound for the whole fetch, and the values read without a virtual
    // call each.
    size_t Fill(const std::vector<detail::FetchColumn>& columns, size_t capacity) override {
        if (stmt_) {
            connection_.Arm();
        }
        return detail::FillRows(
            columns, capacity, [this] { return Step(); }, *this);
    }

    size_t ColumnCount() const override { return columns_; }

    // Each reads the column's value once: the session runs without a mutex,
    // so the value needs no protection, and one API call per value is what
    // the bulk read's inner loop can afford.
    bool Integer(size_t column, int64_t& value) const override {
        sqlite3_value* cell = Value(column);
        switch (sqlite3_value_type(cell)) {
            case SQLITE_NULL:
                value = 0;
                return false;
            case SQLITE_TEXT: {
                const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(cell));
                value =
                    detail::LeadingInteger(text, static_cast<size_t>(sqlite3_value_bytes(cell)));
                return true;
            }
            default:
                value = sqlite3_value_int64(cell);  // REAL truncated
                return true;
        }
    }

    bool Text(size_t column, std::string& out) const override {
        sqlite3_value* cell = Value(column);
        // NULL is the only value without text (an empty blob reads as NULL too).
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(cell));
        if (!text) {
            out.clear();
            return false;
        }
        out.assign(text, static_cast<size_t>(sqlite3_value_bytes(cell)));
        return true;
    }

    void Close() override {
        pending_ = false;
        End();
    }

  private:
    // Next() within the bound already armed.
    bool Step() {
        if (pending_) {
            pending_ = false;
            return true;
        }
        if (!stmt_) {
            return false;
        }
        const int rc = sqlite3_step(stmt_.get());
        if (rc == SQLITE_ROW) {
            return true;
        }
        if (rc != SQLITE_DONE) {
            status_ = connection_.Fail("fetch");
            kept_.clear();
        }
        End();
        return false;
    }

    sqlite3_value* Value(size_t column) const {
        return sqlite3_column_value(stmt_.get(), static_cast<int>(column));
    }
    // The stream is over: the statement goes back to the session.
    void End() {
        if (stmt_) {
            connection_.Release(std::move(kept_), std::move(stmt_));
        }
    }

    SqliteConnection& connection_;  // outlives its cursors
    StmtHandle stmt_;               // null once the stream ended
    std::string kept_;
    size_t columns_;
    bool pending_;  // the row of the first step is not yet handed out
};

}  // namespace

StmtHandle SqliteConnection::Prepare(const std::string& sql, RWDBStatus& status,
                                     unsigned int flags) {
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v3(session_.db.get(), sql.c_str(), static_cast<int>(sql.size() + 1), flags,
                           &raw, &tail) != SQLITE_OK) {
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

StmtHandle SqliteConnection::PrepareParameterized(const Parameterized& select, RWDBStatus& status) {
    StmtHandle stmt = session_.statements.Take(select.sql);
    if (!stmt) {
        RWDBStatus prepared;
        stmt = Prepare(select.sql, prepared, SQLITE_PREPARE_PERSISTENT);
        if (!stmt || !sqlite3_stmt_readonly(stmt.get())) {
            return nullptr;
        }
    }
    for (size_t i = 0; i < select.values.size(); ++i) {
        const Parameterized::Value& value = select.values[i];
        const int index = static_cast<int>(i + 1);
        const int rc =
            value.is_text ? sqlite3_bind_text(stmt.get(), index, value.text.data(),
                                              static_cast<int>(value.text.size()), SQLITE_TRANSIENT)
                          : sqlite3_bind_int64(stmt.get(), index, value.integer);
        if (rc != SQLITE_OK) {
            status = Fail("bind");
            return nullptr;
        }
    }
    return stmt;
}

void SqliteConnection::Release(std::string text, StmtHandle stmt) noexcept {
    if (stmt.get() == running_caller_sql_) {
        running_caller_sql_ = nullptr;
    }
    sqlite3_reset(stmt.get());
    if (text.empty() || !session_.db) {
        return;
    }
    sqlite3_clear_bindings(stmt.get());
    session_.statements.Keep(std::move(text), std::move(stmt));
}

std::unique_ptr<detail::Cursor> SqliteConnection::Execute(const std::string& sql,
                                                          RWDBStatus& status) {
    if (!session_.db) {
        status = detail::NotConnected();
        return nullptr;
    }
    Arm();
    Parameterized select;
    StmtHandle stmt;
    std::string kept;
    std::list<std::string>& refused = session_.unparameterizable;
    const bool parameterized =
        Parameterize(sql, select) &&
        std::find(refused.begin(), refused.end(), select.sql) == refused.end();
    if (parameterized) {
        status = RWDBStatus();
        stmt = PrepareParameterized(select, status);
        if (!status.isValid()) {
            return nullptr;
        }
        if (stmt) {
            kept = std::move(select.sql);
        }
    }
    if (!stmt) {
        stmt = Prepare(sql, status);
        if (!stmt) {
            return nullptr;
        }
        if (parameterized) {
            // Prepared as written but not with parameters: a literal stood
            // where a parameter may not (a type's length, an alias). Noted,
            // so that the text is not tried again.
            refused.push_front(std::move(select.sql));
            if (refused.size() > StatementCache::kCapacity) {
                refused.pop_back();
            }
        }
    }
    return Start(std::move(stmt), status, std::move(kept));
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
    // Until its cursor gives it back (Release), or it ends here.
    running_caller_sql_ = stmt.get();
    std::unique_ptr<detail::Cursor> cursor = Start(std::move(stmt), status);
    if (!cursor) {
        running_caller_sql_ = nullptr;
    }
    return cursor;
}

std::unique_ptr<detail::Cursor> SqliteConnection::Start(StmtHandle stmt, RWDBStatus& status,
                                                        std::string kept) {
    const int rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        status = Fail("execute");
        sqlite3_reset(stmt.get());  // a kept statement is dropped: it failed
        return nullptr;
    }
    if (sqlite3_column_count(stmt.get()) == 0) {
        Release(std::move(kept), std::move(stmt));
        return nullptr;
    }
    return std::make_unique<SqliteCursor>(*this, std::move(stmt), rc == SQLITE_ROW,
                                          std::move(kept));
}

StmtHandle StatementCache::Take(const std::string& text) {
    for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
        if (entry->first == text) {
            StmtHandle stmt = std::move(entry->second);
            entries_.erase(entry);
            return stmt;
        }
    }
    return nullptr;
}

void StatementCache::Keep(std::string text, StmtHandle stmt) noexcept {
    try {
        entries_.emplace_front(std::move(text), std::move(stmt));
    } catch (const std::bad_alloc&) {
        return;  // not kept: finalised on the way out
    }
    if (entries_.size() > kCapacity) {
        entries_.pop_back();
    }
}

namespace {

// The end of the quoted text starting at `at` (its closing quote doubled
// inside); npos when it is not closed.
size_t QuotedEnd(std::string_view sql, size_t at, char close) {
    for (size_t i = at + 1; i < sql.size(); ++i) {
        if (sql[i] == close) {
            if (close != ']' && i + 1 < sql.size() && sql[i + 1] == close) {
                ++i;
                continue;
            }
            return i + 1;
        }
    }
    return std::string_view::npos;
}

}  // namespace

bool Parameterize(std::string_view sql, Parameterized& out) {
    out.sql.clear();
    out.values.clear();
    out.sql.reserve(sql.size() + 8);
    bool first_word = true;
    bool literals_kept = false;  // from ORDER BY or GROUP BY on
    std::string_view previous;   // the last word (lower case compare), or punctuation
    size_t copied = 0;           // sql[0, copied) is in out.sql
    const auto take = [&](size_t begin, size_t end, Parameterized::Value value) {
        out.sql.append(sql.substr(copied, begin - copied));
        out.values.push_back(std::move(value));
        out.sql += '?';
        out.sql += std::to_string(out.values.size());
        copied = end;
    };
    for (size_t at = 0; at < sql.size();) {
        const char c = sql[at];
        const char next = at + 1 < sql.size() ? sql[at + 1] : '\0';
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++at;
        } else if (c == '-' && next == '-') {
            const size_t end = sql.find_first_of("\n", at);
            at = end == std::string_view::npos ? sql.size() : end;
        } else if (c == '/' && next == '*') {
            const size_t end = sql.find("*/", at + 2);
            if (end == std::string_view::npos) {
                return false;
            }
            at = end + 2;
        } else if (c == '?' || c == ':' || c == '@' || c == '$' || c == ';') {
            return false;  // parameters of its own, or more than one statement
        } else if (c == '"' || c == '`' || c == '[') {
            const size_t end = QuotedEnd(sql, at, c == '[' ? ']' : c);
            if (end == std::string_view::npos || first_word) {
                return false;
            }
            previous = sql.substr(at, 1);
            at = end;
        } else if (c == '\'') {
            const size_t end = QuotedEnd(sql, at, '\'');
            if (end == std::string_view::npos || first_word) {
                return false;
            }
            const bool blob = at > 0 && (sql[at - 1] == 'x' || sql[at - 1] == 'X');
            if (!literals_kept && !blob && !lex::EqualsNoCase(previous, "as") &&
                !lex::EqualsNoCase(previous, "collate")) {
                Parameterized::Value value;
                value.is_text = true;
                value.text.reserve(end - at - 2);
                for (size_t i = at + 1; i + 1 < end; ++i) {
                    value.text += sql[i];
                    i += sql[i] == '\'' ? 1 : 0;
                }
                take(at, end, std::move(value));
            }
            previous = "'";
            at = end;
        } else if (lex::IsIdentStart(c)) {
            size_t end = at;
            while (end < sql.size() && lex::IsIdentChar(sql[end])) {
                ++end;
            }
            const std::string_view word = sql.substr(at, end - at);
            if (first_word && !lex::EqualsNoCase(word, "select")) {
                return false;
            }
            first_word = false;
            literals_kept = literals_kept || lex::EqualsNoCase(word, "order") ||
                            lex::EqualsNoCase(word, "group");
            previous = word;
            at = end;
        } else if (lex::IsDigit(c) || (c == '.' && lex::IsDigit(next))) {
            size_t end = at;
            while (end < sql.size() && (lex::IsIdentChar(sql[end]) || sql[end] == '.')) {
                ++end;
            }
            // A sign belongs to an exponent: 1e-5 goes on to its digits.
            while (end < sql.size() && (sql[end] == '+' || sql[end] == '-') &&
                   (sql[end - 1] == 'e' || sql[end - 1] == 'E') &&
                   !lex::EqualsNoCase(sql.substr(at, 2), "0x")) {
                ++end;
                while (end < sql.size() && lex::IsIdentChar(sql[end])) {
                    ++end;
                }
            }
            const std::string_view number = sql.substr(at, end - at);
            Parameterized::Value value;
            const auto [stop, error] =
                std::from_chars(number.data(), number.data() + number.size(), value.integer);
            const bool plain = error == std::errc() && stop == number.data() + number.size() &&
                               !(number.size() > 1 && number[0] == '0');
            if (first_word) {
                return false;
            }
            if (plain && !literals_kept && !lex::EqualsNoCase(previous, "as")) {
                take(at, end, std::move(value));
            }
            previous = "0";
            at = end;
        } else {
            if (first_word) {
                return false;
            }
            previous = sql.substr(at, 1);
            ++at;
        }
    }
    if (out.values.empty()) {
        return false;
    }
    out.sql.append(sql.substr(copied));
    return true;
}

}  // namespace rwdb::sqlite
