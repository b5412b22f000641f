// What the database benchmarks share: one populated test database per backend
// for the whole run, the facade pointed at one of them, and a raw libpq
// connection to the same database for the baseline.
#pragma once

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "engine_fixture/engine_fixture.h"
#include "osk_commdb_engine.h"
#include "test_schema/test_schema.h"

namespace commdb::bench {

struct Fixture {
    std::unique_ptr<commdb::test::TestDatabase> db;
    std::unique_ptr<commdb::test::EngineConfig> config;
};

// Loads the schema and rows into a new fixture and may edit its configuration.
using Fill = void (*)(Fixture&);

// The fixture stored under key on the named backend, made by fill on first use
// and kept for the run (several fixtures may share one backend).
inline Fixture& Backend(const std::string& name, const std::string& key,
                        const std::function<void(Fixture&)>& fill) {
    static std::map<std::string, Fixture> fixtures;
    Fixture& f = fixtures[key];
    if (!f.db) {
        setenv("COMMDB_TEST_BACKEND", name.c_str(), 1);
        f.db = commdb::test::TestDatabase::Create();
        f.config = std::make_unique<commdb::test::EngineConfig>(f.db->info());
        fill(f);
    }
    return f;
}

// The backend's fixture, made by fill on first use and kept for the run.
inline Fixture& Backend(const std::string& name, Fill fill) {
    return Backend(name, name, fill);
}

// Points the singleton at the fixture stored under key; callable from every
// thread of a threaded run.
inline COskCommDBEngine* FacadeOn(const std::string& name, const std::string& key,
                                  const std::function<void(Fixture&)>& fill) {
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    static std::string current;
    Fixture& f = Backend(name, key, fill);
    if (current != key) {
        COskCommDBEngine::Destroy();
        f.config->Apply();
        current = key;
    }
    COskCommDBEngine* facade = COskCommDBEngine::Instance("Bench");
    if (!COskCommDBEngine::InitCommDB("Bench", 3)) {
        throw std::runtime_error("engine did not start on " + name);
    }
    return facade;
}

// Points the singleton at one backend's database.
inline COskCommDBEngine* FacadeOn(const std::string& name, Fill fill) {
    return FacadeOn(name, name, fill);
}

inline bool HavePostgres() {
    return std::getenv("COMMDB_TEST_PG_HOST") != nullptr;
}

// A libpq connection to the fixture's PostgreSQL database; PQfinish it.
inline PGconn* RawPostgres(const Fixture& f) {
    const std::string port = std::getenv("COMMDB_TEST_PG_PORT");
    const char* keys[] = {"host", "port", "dbname", "user", nullptr};
    const char* values[] = {std::getenv("COMMDB_TEST_PG_HOST"), port.c_str(),
                            f.db->info().dbInfo.c_str(), std::getenv("COMMDB_TEST_PG_USER"),
                            nullptr};
    return PQconnectdbParams(keys, values, 0);
}

// An in-memory SQLite session set up as the kit sets up its own (no mutex,
// as each connection is used by one thread at a time; case-sensitive LIKE;
// temp tables in memory) with <directory>/<name>.db attached as name for each
// name; sqlite3_close it.
inline sqlite3* RawSqliteSession(const std::string& directory,
                                 std::initializer_list<const char*> names) {
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(":memory:", &raw,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(raw));
    }
    std::string setup = "PRAGMA case_sensitive_like=ON; PRAGMA temp_store=MEMORY;";
    for (const char* name : names) {
        setup += " attach database '" + directory + "/" + name + ".db' as " + name + ";";
    }
    if (sqlite3_exec(raw, setup.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(raw));
    }
    return raw;
}

// The ANALYZE the kit runs on a temp table (a translated name) it has just
// filled: always on SQLite, from this many rows on PostgreSQL.
constexpr std::size_t kKitAnalyzeRows = 5000;

inline void AnalyzeAsTheKit(sqlite3* raw, const std::string& table) {
    sqlite3_exec(raw, ("ANALYZE " + table).c_str(), nullptr, nullptr, nullptr);
}

inline void AnalyzeAsTheKit(PGconn* raw, const std::string& table, std::size_t rows) {
    if (rows >= kKitAnalyzeRows) {
        PQclear(PQexec(raw, ("ANALYZE " + table).c_str()));
    }
}

// A raw session on the fixture's zemdb.db; sqlite3_close it.
inline sqlite3* RawSqlite(const Fixture& f) {
    return RawSqliteSession(f.db->info().serviceName, {"zemdb"});
}

}  // namespace commdb::bench
