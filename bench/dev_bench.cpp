// GetDevName through the facade against the raw driver running the same SQL
// text, on SQLite and (when COMMDB_TEST_PG_* is set) PostgreSQL; and facade
// throughput with 8 threads against 1 on PostgreSQL. CallerSql: the same
// one-row lookup as caller-supplied text (AppendResGroupBySql), so that each
// call runs read-only and the next lease resets the session, against the raw
// driver running that text.
#include <benchmark/benchmark.h>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "bench_backend.h"
#include "osk_commdb_engine.h"
#include "rwdb/dialect.h"
#include "test_schema/test_schema.h"

namespace {

// Ids run from 1 to this number, and the loops step with id % kDevices + 1: 0 gives 1, 999 gives
// 1000, and 1000 wraps back to 1, so a lookup never asks for a device that was not loaded.
constexpr int kDevices = 1000;
const char kTsql[] = "select label from zemdb..tbl_Resource where devid = %d and maintype = %d";

// Runs once per backend, from the first benchmark that asks for it. The maintype of 1 written here
// is the one the raw statements filter on, so the two must change together.
void FillDevices(commdb::bench::Fixture& f) {
    commdb::test::LoadSchema(*f.db);
    std::string insert =
        "insert into zemdb..tbl_Resource (dn, devid, label, maintype, subtype) values ";
    // Builds one multi-row INSERT: id 1 adds "('NE=1', 1, 'device-1', 1, 10)", and each later id
    // puts a comma before its row.
    for (int id = 1; id <= kDevices; ++id) {
        insert += (id > 1 ? ",(" : "(") + std::string("'NE=") + std::to_string(id) + "', " +
                  std::to_string(id) + ", 'device-" + std::to_string(id) + "', 1, 10)";
    }
    f.db->Exec(insert);
    // Set during the fill because FacadeOn applies the configuration only after the fill has
    // returned. Sixteen is above the eight threads of the threaded run.
    f.config->Json()["norv"]["commdb"]["pool"]["size"] = 16;
}

// Facade and raw benchmarks pass the same fill, so they read the same rows whichever of them runs
// first.
commdb::bench::Fixture& Backend(const std::string& name) {
    return commdb::bench::Backend(name, FillDevices);
}

COskCommDBEngine* FacadeOn(const std::string& name) {
    return commdb::bench::FacadeOn(name, FillDevices);
}

using commdb::bench::HavePostgres;

// Called inside the timed loops, so formatting and translating the text count towards the raw
// driver's time.
std::string Sql(int devid, rwdb::Dialect dialect) {
    char text[256];
    std::snprintf(text, sizeof text, kTsql, devid, 1);
    return rwdb::TranslateSql(text, dialect).sql;
}

// Each thread of a threaded run has its own id and name and shares the facade. The setup above the
// loop is not timed.
void BM_GetDevName_Facade(benchmark::State& state, const std::string& backend) {
    if (backend == "postgresql" && !HavePostgres()) {
        state.SkipWithError("no PostgreSQL");
        // Returning here also keeps FacadeOn from creating a PostgreSQL fixture.
        return;
    }
    COskCommDBEngine* facade = FacadeOn(backend);
    std::string name;
    int id = 0;
    for (auto _ : state) {
        id = id % kDevices + 1;
        if (facade->GetDevName(static_cast<unsigned int>(id), name) != 1) {
            state.SkipWithError("lookup failed");
            // SkipWithError only marks the run as failed; the loop has to be left explicitly.
            break;
        }
        benchmark::DoNotOptimize(name);
    }
    state.SetItemsProcessed(state.iterations());
}

// The label is the third column, which is why the raw runs of this statement read column 2.
const char kCallerTsql[] =
    "select devid, devid, label from zemdb..tbl_Resource where devid = %d and maintype = %d";

// With translate false the T-SQL goes out as formatted and dialect has no effect; the facade is
// given that form, the raw drivers the translated one.
std::string CallerSql(int devid, rwdb::Dialect dialect, bool translate = true) {
    char text[256];
    std::snprintf(text, sizeof text, kCallerTsql, devid, 1);
    return translate ? rwdb::TranslateSql(text, dialect).sql : text;
}

void BM_CallerSql_Facade(benchmark::State& state, const std::string& backend) {
    if (backend == "postgresql" && !HavePostgres()) {
        state.SkipWithError("no PostgreSQL");
        return;
    }
    COskCommDBEngine* facade = FacadeOn(backend);
    std::map<int, _SResGroup> groups;
    int id = 0;
    for (auto _ : state) {
        id = id % kDevices + 1;
        // Emptied on each pass so that no group from the previous device is carried into the next
        // call.
        groups.clear();
        if (facade->AppendResGroupBySql(CallerSql(id, rwdb::Dialect::kSqlite, false), groups) !=
            1) {
            state.SkipWithError("lookup failed");
            break;
        }
        benchmark::DoNotOptimize(groups);
    }
    state.SetItemsProcessed(state.iterations());
}

// The raw driver running sql(id) anew each call, as the library does, and
// taking the text of `column` of every row.
using SqlFor = std::string (*)(int devid, rwdb::Dialect dialect);

// Prepares, steps and finalizes one statement per pass; only opening and closing the session stay
// outside the timing.
void RawSqliteLoop(benchmark::State& state, SqlFor sql_for, int column) {
    commdb::bench::Fixture& f = Backend("sqlite");
    sqlite3* raw = commdb::bench::RawSqlite(f);
    std::string name;
    int id = 0;
    for (auto _ : state) {
        id = id % kDevices + 1;
        const std::string sql = sql_for(id, rwdb::Dialect::kSqlite);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(raw, sql.c_str(), -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // Copied at once, because the text belongs to the statement and is gone after the next
            // step or the finalize.
            name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        }
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(name);
    }
    sqlite3_close(raw);
    state.SetItemsProcessed(state.iterations());
}

// The raw driver keeping one prepared statement and binding each call's
// values, as the kit keeps its statements on SQLite.
void BM_GetDevName_RawSqliteKept(benchmark::State& state) {
    sqlite3* raw = commdb::bench::RawSqlite(Backend("sqlite"));
    const std::string sql =
        rwdb::TranslateSql(
            "select label from zemdb..tbl_Resource where devid = ?1 and maintype = ?2",
            rwdb::Dialect::kSqlite)
            .sql;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v3(raw, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    std::string name;
    int id = 0;
    for (auto _ : state) {
        id = id % kDevices + 1;
        sqlite3_bind_int(stmt, 1, id);
        sqlite3_bind_int(stmt, 2, 1);
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        }
        // A statement that has been stepped must be reset before new values can be bound, and the
        // name has to be copied before this point.
        sqlite3_reset(stmt);
        benchmark::DoNotOptimize(name);
    }
    // Finalized before the close, since sqlite3_close refuses a connection that still has
    // statements.
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
    state.SetItemsProcessed(state.iterations());
}

// PQexec brings the whole result to the client, so the first row is read by index and no stepping
// is needed.
void RawPostgresLoop(benchmark::State& state, SqlFor sql_for, int column) {
    if (!HavePostgres()) {
        state.SkipWithError("no PostgreSQL");
        return;
    }
    PGconn* raw = commdb::bench::RawPostgres(Backend("postgresql"));
    std::string name;
    int id = 0;
    for (auto _ : state) {
        id = id % kDevices + 1;
        PGresult* result = PQexec(raw, sql_for(id, rwdb::Dialect::kPostgres).c_str());
        if (PQntuples(result) > 0) {
            // The value lives inside the result, so it is copied before PQclear frees it.
            name = PQgetvalue(result, 0, column);
        }
        PQclear(result);
        benchmark::DoNotOptimize(name);
    }
    PQfinish(raw);
    state.SetItemsProcessed(state.iterations());
}

// Gives CallerSql the two-parameter signature of SqlFor; a default argument is not part of a
// function's type, so CallerSql itself does not fit the pointer.
std::string TranslatedCallerSql(int devid, rwdb::Dialect dialect) {
    return CallerSql(devid, dialect);
}

void BM_GetDevName_RawSqlite(benchmark::State& state) {
    RawSqliteLoop(state, Sql, 0);
}
void BM_GetDevName_RawPostgres(benchmark::State& state) {
    RawPostgresLoop(state, Sql, 0);
}
void BM_CallerSql_RawSqlite(benchmark::State& state) {
    RawSqliteLoop(state, TranslatedCallerSql, 2);
}
void BM_CallerSql_RawPostgres(benchmark::State& state) {
    RawPostgresLoop(state, TranslatedCallerSql, 2);
}

BENCHMARK_CAPTURE(BM_GetDevName_Facade, sqlite, std::string("sqlite"));
BENCHMARK(BM_GetDevName_RawSqlite);
BENCHMARK(BM_GetDevName_RawSqliteKept);
BENCHMARK_CAPTURE(BM_GetDevName_Facade, postgresql, std::string("postgresql"));
BENCHMARK(BM_GetDevName_RawPostgres);
BENCHMARK_CAPTURE(BM_CallerSql_Facade, sqlite, std::string("sqlite"));
BENCHMARK(BM_CallerSql_RawSqlite);
BENCHMARK_CAPTURE(BM_CallerSql_Facade, postgresql, std::string("postgresql"));
BENCHMARK(BM_CallerSql_RawPostgres);
// Wall-clock time is used because the threads spend part of each call waiting for the server,
// which CPU time would leave out.
BENCHMARK_CAPTURE(BM_GetDevName_Facade, postgresql_threads, std::string("postgresql"))
    ->Threads(1)
    ->Threads(8)
    ->UseRealTime();

}  // namespace

// Fixtures are made on first use, so a filter that selects only SQLite benchmarks creates no
// PostgreSQL database.
BENCHMARK_MAIN();
