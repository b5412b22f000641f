// GetDevName through the facade against the raw driver running the same SQL
// text, on SQLite and (when COMMDB_TEST_PG_* is set) PostgreSQL; and facade
// throughput with 8 threads against 1 on PostgreSQL.
#include <benchmark/benchmark.h>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "engine_fixture/engine_fixture.h"
#include "osk_commdb_engine.h"
#include "raw_drivers.h"
#include "rwdb/dialect.h"
#include "test_schema/test_schema.h"

namespace {

using commdb::test::EngineConfig;
using commdb::test::TestDatabase;

constexpr int kDevices = 1000;
const char kTsql[] = "select label from zemdb..tbl_Resource where devid = %d and maintype = %d";

// One populated database per backend, made on first use and kept for the run.
struct Fixture {
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<EngineConfig> config;
};

Fixture& Backend(const std::string& name) {
    static std::map<std::string, Fixture> fixtures;
    Fixture& f = fixtures[name];
    if (!f.db) {
        setenv("COMMDB_TEST_BACKEND", name.c_str(), 1);
        f.db = TestDatabase::Create();
        commdb::test::LoadSchema(*f.db);
        std::string insert =
            "insert into zemdb..tbl_Resource (dn, devid, label, maintype, subtype) values ";
        for (int id = 1; id <= kDevices; ++id) {
            insert += (id > 1 ? ",(" : "(") + std::string("'NE=") + std::to_string(id) + "', " +
                      std::to_string(id) + ", 'device-" + std::to_string(id) + "', 1, 10)";
        }
        f.db->Exec(insert);
        f.config = std::make_unique<EngineConfig>(f.db->info());
        f.config->Json()["norv"]["commdb"]["pool"]["size"] = 16;
    }
    return f;
}

// Points the singleton at one backend's database.
COskCommDBEngine* FacadeOn(const std::string& name) {
    static std::mutex mutex;  // threaded runs call this from every thread
    std::lock_guard<std::mutex> lock(mutex);
    static std::string current;
    Fixture& f = Backend(name);
    if (current != name) {
        COskCommDBEngine::Destroy();
        f.config->Apply();
        current = name;
    }
    COskCommDBEngine* facade = COskCommDBEngine::Instance("Bench");
    if (!COskCommDBEngine::InitCommDB("Bench", 3)) {
        throw std::runtime_error("engine did not start on " + name);
    }
    return facade;
}

std::string Sql(int devid, rwdb::Dialect dialect) {
    char text[256];
    std::snprintf(text, sizeof text, kTsql, devid, 1);
    return rwdb::TranslateSql(text, dialect).sql;
}

void BM_GetDevName_Facade(benchmark::State& state, const std::string& backend) {
    if (backend == "postgresql" && !HavePostgres()) {
        state.SkipWithError("no PostgreSQL");
        return;
    }
    COskCommDBEngine* facade = FacadeOn(backend);
    std::string name;
    int id = 0;
    for (auto _ : state) {
        id = id % kDevices + 1;
        if (facade->GetDevName(static_cast<unsigned int>(id), name) != 1) {
            state.SkipWithError("lookup failed");
            break;
        }
        benchmark::DoNotOptimize(name);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_GetDevName_RawSqlite(benchmark::State& state) {
    Fixture& f = Backend("sqlite");
    sqlite3* raw = OpenRawSqlite(f.db->info().serviceName);
    std::string name;
    int id = 0;
    for (auto _ : state) {
        id = id % kDevices + 1;
        // The same text each call, prepared anew, as the library does.
        const std::string sql = Sql(id, rwdb::Dialect::kSqlite);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(raw, sql.c_str(), -1, &stmt, nullptr);
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        }
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(name);
    }
    sqlite3_close(raw);
    state.SetItemsProcessed(state.iterations());
}

void BM_GetDevName_RawPostgres(benchmark::State& state) {
    if (!HavePostgres()) {
        state.SkipWithError("no PostgreSQL");
        return;
    }
    Fixture& f = Backend("postgresql");
    PGconn* raw = ConnectRawPostgres(f.db->info().dbInfo);
    std::string name;
    int id = 0;
    for (auto _ : state) {
        id = id % kDevices + 1;
        PGresult* result = PQexec(raw, Sql(id, rwdb::Dialect::kPostgres).c_str());
        if (PQntuples(result) > 0) {
            name = PQgetvalue(result, 0, 0);
        }
        PQclear(result);
        benchmark::DoNotOptimize(name);
    }
    PQfinish(raw);
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(BM_GetDevName_Facade, sqlite, std::string("sqlite"));
BENCHMARK(BM_GetDevName_RawSqlite);
BENCHMARK_CAPTURE(BM_GetDevName_Facade, postgresql, std::string("postgresql"));
BENCHMARK(BM_GetDevName_RawPostgres);
BENCHMARK_CAPTURE(BM_GetDevName_Facade, postgresql_threads, std::string("postgresql"))
    ->Threads(1)
    ->Threads(8)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
