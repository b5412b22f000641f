// Bulk insert: one prepared INSERT, stepped per row, in one transaction.
#include "internal.h"

namespace rwdb::sqlite {
namespace {

// A savepoint works both inside and outside a caller's transaction.
constexpr const char kBegin[] = "SAVEPOINT commdb_bulk";
constexpr const char kCommit[] = "RELEASE commdb_bulk";
constexpr const char kRollback[] = "ROLLBACK TO commdb_bulk; RELEASE commdb_bulk";

int BindRow(sqlite3_stmt* stmt, const std::vector<detail::BulkColumn>& columns, size_t row) {
    for (size_t c = 0; c < columns.size(); ++c) {
        const detail::BulkColumn& column = columns[c];
        const int index = static_cast<int>(c + 1);
        int rc = SQLITE_OK;
        if (column.ints) {
            rc = column.ints->isNull(row) ? sqlite3_bind_null(stmt, index)
                                          : sqlite3_bind_int(stmt, index, (*column.ints)[row]);
        } else if (column.texts->isNull(row)) {
            rc = sqlite3_bind_null(stmt, index);
        } else {
            const std::string& text = (*column.texts)[row].std();
            rc = sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()),
                                   SQLITE_STATIC);
        }
        if (rc != SQLITE_OK) {
            return rc;
        }
    }
    return SQLITE_OK;
}

}  // namespace

RWDBStatus SqliteConnection::BulkInsert(const std::string& table,
                                        const std::vector<detail::BulkColumn>& columns,
                                        size_t rows) {
    if (!session_.db) {
        return detail::NotConnected();
    }
    Arm();
    std::string sql = "insert into " + table + " values(";
    for (size_t c = 0; c < columns.size(); ++c) {
        sql += c == 0 ? "?" : ",?";
    }
    sql += ")";
    RWDBStatus status;
    StmtHandle stmt = Prepare(sql, status);
    if (!stmt) {
        return status;
    }
    sqlite3* db = session_.db.get();
    if (sqlite3_exec(db, kBegin, nullptr, nullptr, nullptr) != SQLITE_OK) {
        return Fail("bulk insert");
    }
    for (size_t row = 0; row < rows; ++row) {
        if (BindRow(stmt.get(), columns, row) != SQLITE_OK ||
            sqlite3_step(stmt.get()) != SQLITE_DONE) {
            status = Fail("bulk insert row " + std::to_string(row));
            break;
        }
        sqlite3_reset(stmt.get());
    }
    stmt.reset();
    if (status.isValid() && sqlite3_exec(db, kCommit, nullptr, nullptr, nullptr) == SQLITE_OK) {
        // As on PostgreSQL: without statistics the planner takes a temp table
        // of a few thousand ids for a large one and scans the real table once
        // per statement instead of looking each id up.
        if (table.rfind("\"#", 0) == 0) {
            sqlite3_exec(db, ("ANALYZE " + table).c_str(), nullptr, nullptr, nullptr);
        }
        return status;
    }
    if (status.isValid()) {
        status = Fail("bulk insert commit");
    }
    sqlite3_exec(db, kRollback, nullptr, nullptr, nullptr);
    return status;
}

}  // namespace rwdb::sqlite
