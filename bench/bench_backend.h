// What the database benchmarks share: one populated test database per backend
// for the whole run, the facade pointed at one of them, and a raw libpq
// connection to the same database for the baseline.
#pragma once

#include <libpq-fe.h>

#include <cstdlib>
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

// The backend's fixture, made by fill on first use and kept for the run.
inline Fixture& Backend(const std::string& name, Fill fill) {
    static std::map<std::string, Fixture> fixtures;
    Fixture& f = fixtures[name];
    if (!f.db) {
        setenv("COMMDB_TEST_BACKEND", name.c_str(), 1);
        f.db = commdb::test::TestDatabase::Create();
        f.config = std::make_unique<commdb::test::EngineConfig>(f.db->info());
        fill(f);
    }
    return f;
}

// Points the singleton at one backend's database; callable from every thread
// of a threaded run.
inline COskCommDBEngine* FacadeOn(const std::string& name, Fill fill) {
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    static std::string current;
    Fixture& f = Backend(name, fill);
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

}  // namespace commdb::bench
