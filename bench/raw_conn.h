// The raw-driver side of the database benchmarks: one connection doing what
// the kit does (T-SQL translated the same way, temp tables filled by one
// prepared INSERT in one transaction on SQLite and COPY on PostgreSQL, then
// the ANALYZE the kit runs), the fixture generator, and one generated database per backend
// and size for the facade and the raw side.
#pragma once

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "bench_backend.h"
#include "engine_fixture/engine_fixture.h"
#include "osk_commdb_engine.h"
#include "rwdb/dialect.h"
#include "test_schema/test_schema.h"
#include "testkit/backend.h"

namespace commdb::bench {

using commdb::test::TestDatabase;

// Rows per INSERT while generating a fixture.
constexpr int kInsertChunk = 1000;

// Inserts rows(i) for i in [1, n] in multi-row INSERTs.
inline void InsertRows(TestDatabase& db, const std::string& head, int n,
                       const std::function<std::string(int)>& rows) {
    std::string sql;
    for (int i = 1; i <= n; ++i) {
        sql += (sql.empty() ? head : ",") + rows(i);
        if (i % kInsertChunk == 0 || i == n) {
            db.Exec(sql);
            sql.clear();
        }
    }
}

// ---- the raw driver ----

// One row of a raw result.
class RawRow {
  public:
    virtual ~RawRow() = default;
    virtual int Int(int column) const = 0;
    virtual std::string Text(int column) const = 0;
};

// The statements of one call on one raw connection, T-SQL translated as the kit does.
class RawConn {
  public:
    virtual ~RawConn() = default;
    virtual void Exec(const std::string& tsql) = 0;
    virtual void Query(const std::string& tsql, const std::function<void(const RawRow&)>& row) = 0;
    // The bulk fill of one temp-table column.
    virtual void FillInts(const std::string& table, const std::list<int>& values) = 0;
    virtual void FillTexts(const std::string& table, const std::list<std::string>& values) = 0;
};

class SqliteRaw : public RawConn, RawRow {
  public:
    explicit SqliteRaw(const TestDatabase& db)
        : db_(RawSqliteSession(db.info().serviceName, {"zemdb", "topodb"})) {}
    ~SqliteRaw() override { sqlite3_close(db_); }

    void Exec(const std::string& tsql) override {
        Check(sqlite3_exec(db_, Sql(tsql).c_str(), nullptr, nullptr, nullptr));
    }
    void Query(const std::string& tsql, const std::function<void(const RawRow&)>& row) override {
        Check(sqlite3_prepare_v2(db_, Sql(tsql).c_str(), -1, &stmt_, nullptr));
        while (sqlite3_step(stmt_) == SQLITE_ROW) {
            row(*this);
        }
        sqlite3_finalize(stmt_);
    }
    void FillInts(const std::string& table, const std::list<int>& values) override {
        Fill(table, [&](sqlite3_stmt* insert) {
            for (const int value : values) {
                sqlite3_bind_int(insert, 1, value);
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
        });
    }
    void FillTexts(const std::string& table, const std::list<std::string>& values) override {
        Fill(table, [&](sqlite3_stmt* insert) {
            for (const std::string& value : values) {
                sqlite3_bind_text(insert, 1, value.c_str(), static_cast<int>(value.size()),
                                  SQLITE_STATIC);
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
        });
    }
    int Int(int column) const override { return sqlite3_column_int(stmt_, column); }
    std::string Text(int column) const override {
        const unsigned char* text = sqlite3_column_text(stmt_, column);
        return text == nullptr ? std::string() : reinterpret_cast<const char*>(text);
    }

  private:
    static std::string Sql(const std::string& tsql) {
        return rwdb::TranslateSql(tsql, rwdb::Dialect::kSqlite).sql;
    }
    void Check(int rc) {
        if (rc != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(db_));
        }
    }
    template <class Rows>
    void Fill(const std::string& table, Rows&& rows) {
        Check(sqlite3_exec(db_, "begin", nullptr, nullptr, nullptr));
        sqlite3_stmt* insert = nullptr;
        Check(sqlite3_prepare_v2(db_, Sql("insert into " + table + " values(?)").c_str(), -1,
                                 &insert, nullptr));
        rows(insert);
        sqlite3_finalize(insert);
        Check(sqlite3_exec(db_, "commit", nullptr, nullptr, nullptr));
        AnalyzeAsTheKit(db_, rwdb::TranslateTableName(table, rwdb::Dialect::kSqlite));
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

class PostgresRaw : public RawConn, RawRow {
  public:
    explicit PostgresRaw(const TestDatabase& db) {
        const std::string port = std::getenv("COMMDB_TEST_PG_PORT");
        const char* keys[] = {"host", "port", "dbname", "user", nullptr};
        const char* values[] = {std::getenv("COMMDB_TEST_PG_HOST"), port.c_str(),
                                db.info().dbInfo.c_str(), std::getenv("COMMDB_TEST_PG_USER"),
                                nullptr};
        conn_ = PQconnectdbParams(keys, values, 0);
        if (PQstatus(conn_) != CONNECTION_OK) {
            throw std::runtime_error(PQerrorMessage(conn_));
        }
        PQsetNoticeProcessor(
            conn_, [](void*, const char*) {}, nullptr);  // as the kit does
    }
    ~PostgresRaw() override { PQfinish(conn_); }

    void Exec(const std::string& tsql) override { PQclear(Run(tsql)); }
    void Query(const std::string& tsql, const std::function<void(const RawRow&)>& row) override {
        result_ = Run(tsql);
        const int rows = PQntuples(result_);
        for (row_ = 0; row_ < rows; ++row_) {
            row(*this);
        }
        PQclear(result_);
    }
    void FillInts(const std::string& table, const std::list<int>& values) override {
        std::string data;
        for (const int value : values) {
            data += std::to_string(value) + '\n';
        }
        Copy(table, data, values.size());
    }
    void FillTexts(const std::string& table, const std::list<std::string>& values) override {
        std::string data;
        for (const std::string& value : values) {
            data += value + '\n';
        }
        Copy(table, data, values.size());
    }
    int Int(int column) const override { return std::atoi(PQgetvalue(result_, row_, column)); }
    std::string Text(int column) const override { return PQgetvalue(result_, row_, column); }

  private:
    PGresult* Run(const std::string& tsql) {
        PGresult* result =
            PQexec(conn_, rwdb::TranslateSql(tsql, rwdb::Dialect::kPostgres).sql.c_str());
        const ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            const std::string message = PQerrorMessage(conn_);
            PQclear(result);
            throw std::runtime_error(message);
        }
        return result;
    }
    void Copy(const std::string& table, const std::string& data, std::size_t rows) {
        PGresult* start = PQexec(conn_, ("COPY \"" + table + "\" FROM STDIN").c_str());
        PQclear(start);
        PQputCopyData(conn_, data.data(), static_cast<int>(data.size()));
        PQputCopyEnd(conn_, nullptr);
        PQclear(PQgetResult(conn_));
        AnalyzeAsTheKit(conn_, "\"" + table + "\"", rows);
    }

    PGconn* conn_ = nullptr;
    PGresult* result_ = nullptr;
    int row_ = 0;
};

inline void TempInts(RawConn& raw, const std::string& table, const std::string& column,
                     const std::list<int>& values) {
    raw.Exec("drop table if exists " + table);
    raw.Exec(" create table " + table + "(" + column + " int)");
    raw.FillInts(table, values);
}

inline void TempTexts(RawConn& raw, const std::string& table, const std::string& column,
                      const std::list<std::string>& values) {
    raw.Exec("drop table if exists " + table);
    raw.Exec("create table " + table + "(" + column + " NVARCHAR(255))");
    raw.Exec("create index tbl_" + column + "_index on " + table + "(" + column + ")");
    raw.FillTexts(table, values);
}

// Calls each(id) for every item of a comma-separated list of numbers (read
// with atoi, so an empty item is 0).
inline void ForEachListed(const std::string& text, const std::function<void(int)>& each) {
    for (std::size_t begin = 0; begin <= text.size();) {
        std::size_t comma = text.find(',', begin);
        comma = comma == std::string::npos ? text.size() : comma;
        each(std::atoi(text.substr(begin, comma - begin).c_str()));
        begin = comma + 1;
    }
}

// One generated database of a size: the rows come from generate(db, size),
// on top of the schema; the database is analysed as a deployed one is.
using Generate = void (*)(TestDatabase& db, int size);

struct SizedFixture {
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<commdb::test::EngineConfig> config;
};

// The fixture of backend and size, made on first use and kept for the run.
inline SizedFixture& SizedBackend(const std::string& backend, int size, Generate generate) {
    static std::map<std::pair<std::string, int>, SizedFixture> fixtures;
    SizedFixture& f = fixtures[{backend, size}];
    if (!f.db) {
        f.db = TestDatabase::CreateOn(backend);
        commdb::test::LoadSchema(*f.db);
        generate(*f.db, size);
        // A deployed database has planner statistics; fresh tables have none.
        f.db->Exec("analyze");
        f.config = std::make_unique<commdb::test::EngineConfig>(f.db->info());
    }
    return f;
}

// The facade pointed at the fixture of backend and size.
inline COskCommDBEngine* SizedFacade(const std::string& backend, int size, Generate generate) {
    static std::pair<std::string, int> current;
    SizedFixture& f = SizedBackend(backend, size, generate);
    if (current != std::make_pair(backend, size)) {
        COskCommDBEngine::Destroy();
        f.config->Apply();
        current = {backend, size};
    }
    COskCommDBEngine* facade = COskCommDBEngine::Instance("Bench");
    if (!COskCommDBEngine::InitCommDB("Bench", 3)) {
        throw std::runtime_error("engine did not start on " + backend);
    }
    return facade;
}

// A raw connection to the fixture of backend and size.
inline std::unique_ptr<RawConn> SizedRaw(const std::string& backend, int size, Generate generate) {
    const TestDatabase& db = *SizedBackend(backend, size, generate).db;
    if (backend == "sqlite") {
        return std::make_unique<SqliteRaw>(db);
    }
    return std::make_unique<PostgresRaw>(db);
}

// Times read(the ids 1..n) for the size n the state names; make(n) builds the
// reader outside the timing. A count other than n ends the run with an error.
template <class Id>
void MeasureAll(benchmark::State& state, const std::string& backend,
                const std::function<std::function<int(const std::list<Id>&)>(int)>& make) {
    const int size = static_cast<int>(state.range(0));
    if (backend == "postgresql" && std::getenv("COMMDB_TEST_PG_HOST") == nullptr) {
        state.SkipWithError("no PostgreSQL");
        return;
    }
    const auto read = make(size);
    std::list<Id> ids;
    for (int i = 1; i <= size; ++i) {
        ids.push_back(static_cast<Id>(i));
    }
    for (auto _ : state) {
        if (read(ids) != size) {
            state.SkipWithError("another record count");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * size);
}

}  // namespace commdb::bench
