// The pool under more threads than connections, on PostgreSQL: 32 threads
// share a pool of 1 and of 3 for a fixed time, each call a device lookup.
// Reported: calls/s, p99 and max lease wait, failed leases and the spread of
// calls per thread (max/min), against raw libpq connections shared the same
// way through a plain mutex-and-condition free list. Then recovery: 8 threads
// call the facade while the server restarts (COMMDB_BENCH_PG_RESTART, a
// command that restarts the test cluster and returns once it accepts again;
// without it the server is cut off and restored by a loopback relay), and the
// time from the server's return to the first answer is reported. LeaseCycle:
// one thread leases, runs a one-row lookup and gives the connection back, on
// SQLite and PostgreSQL; "caller" runs the lookup as caller-supplied text, so
// that every lease resets the session the last one left, against the raw
// driver running the same lookup.
#include <benchmark/benchmark.h>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "dbengine/osk_db_engine.h"
#include "engine_fixture/engine_fixture.h"
#include "osk_commdb_engine.h"
#include "rwdb/dialect.h"
#include "test_schema/test_schema.h"
#include "testkit/tcp_proxy.h"
#include "testkit/threads.h"

namespace {

using commdb::test::TestDatabase;
using Clock = std::chrono::steady_clock;

// Device ids are 1 to kDevices without gaps. WithDevices inserts exactly these, and the lookup
// loops step with id % kDevices + 1, so a lookup has a row to find.
constexpr int kDevices = 1000;
constexpr int kThreads = 32;
constexpr auto kRunFor = std::chrono::seconds(3);
// T-SQL text. The pool side hands it to executeSql as it is; the raw sides pass it through
// rwdb::TranslateSql inside the timed work, so the cost of translation is in their figures.
const char kTsql[] = "select label from zemdb..tbl_Resource where devid = %d and maintype = 1";

bool HavePostgres() {
    return std::getenv("COMMDB_TEST_PG_HOST") != nullptr;
}

// Takes ownership of the database, fills it and hands it back. All rows go in one INSERT; id 7
// becomes ('NE=7', 7, 'device-7', 1, 10), and the maintype of 1 is what kTsql filters on.
std::unique_ptr<TestDatabase> WithDevices(std::unique_ptr<TestDatabase> db) {
    commdb::test::LoadSchema(*db);
    std::string insert =
        "insert into zemdb..tbl_Resource (dn, devid, label, maintype, subtype) values ";
    for (int id = 1; id <= kDevices; ++id) {
        insert += (id > 1 ? ",(" : "(") + std::string("'NE=") + std::to_string(id) + "', " +
                  std::to_string(id) + ", 'device-" + std::to_string(id) + "', 1, 10)";
    }
    db->Exec(insert);
    return db;
}

// Created on first use and kept for the run. The null test takes no lock, so the first call
// belongs in set-up code, before worker threads start. Callers test HavePostgres first.
TestDatabase& Database() {
    static std::unique_ptr<TestDatabase> db;
    if (!db) {
        setenv("COMMDB_TEST_BACKEND", "postgresql", 1);
        db = WithDevices(TestDatabase::Create());
    }
    return *db;
}

// A raw libpq session on the test database.
PGconn* RawConnection() {
    const std::string port = std::getenv("COMMDB_TEST_PG_PORT");
    // A named copy, because the arrays below hold bare pointers that must stay valid until
    // PQconnectdbParams returns. Keys and values pair up by index, and the null key ends the list.
    const std::string dbname = Database().info().dbInfo;
    const char* keys[] = {"host", "port", "dbname", "user", nullptr};
    const char* values[] = {std::getenv("COMMDB_TEST_PG_HOST"), port.c_str(), dbname.c_str(),
                            std::getenv("COMMDB_TEST_PG_USER"), nullptr};
    // The 0 makes libpq take dbname as a plain name, not as a connection string to expand. The
    // caller owns the connection and must call PQfinish.
    return PQconnectdbParams(keys, values, 0);
}

std::string Tsql(int devid) {
    char text[256];
    std::snprintf(text, sizeof text, kTsql, devid);
    return text;
}

// What one run of kThreads callers measured.
struct Tally {
    // Thread t writes only to slot t of calls and waits_us, and the outer vectors keep their size,
    // so neither needs a lock. The failure count is shared by the threads and is therefore atomic.
    std::vector<long> calls = std::vector<long>(kThreads, 0);
    std::vector<std::vector<double>> waits_us = std::vector<std::vector<double>>(kThreads);
    std::atomic<long> failed{0};
    double seconds = 0;

    // Call this only after RunThreads has returned: it reads the slots without a lock and divides
    // by seconds, which is set at the end of the run.
    void Report(benchmark::State& state) {
        std::vector<double> all;
        for (auto& w : waits_us) {
            all.insert(all.end(), w.begin(), w.end());
        }
        std::sort(all.begin(), all.end());
        long total = 0;
        for (long c : calls) {
            total += c;
        }
        const auto [low, high] = std::minmax_element(calls.begin(), calls.end());
        state.counters["calls_per_s"] = static_cast<double>(total) / seconds;
        // The index is 0.99 * (n - 1) rounded down: with 1000 waits, 989.01 gives index 989, the
        // 990th smallest. Waits are kept in microseconds, so dividing by 1000 gives milliseconds.
        state.counters["p99_wait_ms"] =
            all.empty()
                ? 0
                : all[static_cast<size_t>(0.99 * static_cast<double>(all.size() - 1))] / 1000;
        state.counters["max_wait_ms"] = all.empty() ? 0 : all.back() / 1000;
        state.counters["failed"] = static_cast<double>(failed.load());
        // With 100 calls on the slowest thread and 150 on the fastest the spread is 1.5. A thread
        // that completed no call gives 1e9 instead of a division by zero.
        state.counters["spread"] =
            *low > 0 ? static_cast<double>(*high) / static_cast<double>(*low) : 1e9;
    }
};

// Runs call(thread) on kThreads threads for kRunFor.
template <class Call>
void RunThreads(Tally& tally, Call&& call) {
    // Each thread walks the devices from its own starting point.
    std::vector<int> ids(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        ids[static_cast<std::size_t>(t)] = t;
    }
    tally.seconds = commdb::test::RunThreadsFor(kThreads, kRunFor, [&](int t) {
        int& id = ids[static_cast<std::size_t>(t)];
        // Steps before the call, so thread 0 starts at device 1 and thread 31 at device 32. After
        // 1000 comes 1000 % 1000 + 1 = 1, so the id never becomes 0.
        id = id % kDevices + 1;
        call(t, id);
    });
}

void BM_Pool(benchmark::State& state) {
    if (!HavePostgres()) {
        state.SkipWithError("no PostgreSQL");
        return;
    }
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    RWDBDatabase database = Database().Open();
    for (auto _ : state) {
        COskDBConnMgr pool(database, size, std::chrono::milliseconds(5000),
                           std::chrono::milliseconds(30000));
        Tally tally;
        RunThreads(tally, [&](int t, int id) {
            const auto before = Clock::now();
            RWDBConnection* conn = nullptr;
            // The guard fills conn, or leaves it null when no lease was had. The reader is
            // declared later and so is destroyed first, before the guard gives the connection
            // back.
            GuardConn lease(conn, &pool);
            // Recorded ahead of the null test, so a failed lease adds its wait as well.
            tally.waits_us[static_cast<size_t>(t)].push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - before).count());
            if (conn == nullptr) {
                ++tally.failed;
                return;
            }
            RWDBReader reader = conn->executeSql(Tsql(id)).table().reader();
            RWCString name;
            if (reader()) {
                reader >> name;
            }
            // Counted only once the row has been read, so failed leases do not raise the call
            // rate.
            ++tally.calls[static_cast<size_t>(t)];
        });
        tally.Report(state);
    }
}

// Raw libpq: size connections in a free list under one mutex; whoever the
// scheduler wakes first gets a connection.
void BM_RawLibpq(benchmark::State& state) {
    if (!HavePostgres()) {
        state.SkipWithError("no PostgreSQL");
        return;
    }
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        std::vector<PGconn*> free_list;
        for (std::size_t i = 0; i < size; ++i) {
            free_list.push_back(RawConnection());
        }
        std::mutex mutex;
        std::condition_variable freed;
        Tally tally;
        RunThreads(tally, [&](int t, int id) {
            const auto before = Clock::now();
            PGconn* conn = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex);
                // The predicate is tested before sleeping and after a wake-up, so a free
                // connection is taken at once and a spurious wake-up does no harm. The limit is
                // the same 5000 ms that the pool is given first.
                if (!freed.wait_for(lock, std::chrono::milliseconds(5000),
                                    [&] { return !free_list.empty(); })) {
                    ++tally.failed;
                    return;
                }
                // Taken under the lock, which is released before the query runs; otherwise the
                // mutex would let only one query run at a time, whatever the size.
                conn = free_list.back();
                free_list.pop_back();
            }
            tally.waits_us[static_cast<size_t>(t)].push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - before).count());
            const std::string sql = rwdb::TranslateSql(Tsql(id), rwdb::Dialect::kPostgres).sql;
            PGresult* result = PQexec(conn, sql.c_str());
            // PQgetvalue points into the result, so the text is copied before PQclear frees it.
            std::string name = PQntuples(result) > 0 ? PQgetvalue(result, 0, 0) : "";
            benchmark::DoNotOptimize(name);
            PQclear(result);
            {
                std::lock_guard<std::mutex> lock(mutex);
                free_list.push_back(conn);
            }
            // One connection came back, so one waiter is enough. The lock is already released, so
            // the woken thread need not block on it again.
            freed.notify_one();
            ++tally.calls[static_cast<size_t>(t)];
        });
        // Callers that took a connection have put it back before returning, so the list holds all
        // of them again.
        for (PGconn* conn : free_list) {
            PQfinish(conn);
        }
        tally.Report(state);
    }
}

// 8 threads call the facade; the server goes away and comes back.
TestDatabase& SqliteDatabase() {
    static std::unique_ptr<TestDatabase> db;
    if (!db) {
        db = WithDevices(TestDatabase::CreateOn("sqlite"));
    }
    return *db;
}

// range(0): 0 SQLite, 1 PostgreSQL; range(1): 1 runs the lookup as caller text.
void BM_LeaseCycle(benchmark::State& state) {
    const bool postgres = state.range(0) == 1;
    if (postgres && !HavePostgres()) {
        state.SkipWithError("no PostgreSQL");
        return;
    }
    // Only the chosen operand is evaluated, so a SQLite run does not create the PostgreSQL
    // database.
    RWDBDatabase database = (postgres ? Database() : SqliteDatabase()).Open();
    // With a single connection, successive iterations lease the same session, and a lease can
    // succeed only after the previous guard has released it.
    COskDBConnMgr pool(database, 1, std::chrono::milliseconds(5000),
                       std::chrono::milliseconds(30000));
    int id = 0;
    RWCString name;
    for (auto _ : state) {
        id = id % kDevices + 1;
        RWDBConnection* conn = nullptr;
        GuardConn lease(conn, &pool);
        if (conn == nullptr) {
            state.SkipWithError("no connection");
            break;
        }
        // Declared after the lease, so it ends before the connection goes back to the pool.
        const RWDBCallerSql caller(*conn, state.range(1) == 1);
        RWDBReader reader = conn->executeSql(Tsql(id)).table().reader();
        if (!reader()) {
            state.SkipWithError("no row");
            break;
        }
        reader >> name;
        benchmark::DoNotOptimize(name.data());
    }
}

void BM_LeaseCycleRawSqlite(benchmark::State& state) {
    sqlite3* raw = nullptr;
    sqlite3_open(":memory:", &raw);
    // The main database is an empty in-memory one. Attaching the fixture's file under the name
    // zemdb lets the translated query find its table.
    const std::string attach =
        "attach database '" + SqliteDatabase().info().serviceName + "/zemdb.db' as zemdb";
    sqlite3_exec(raw, attach.c_str(), nullptr, nullptr, nullptr);
    int id = 0;
    std::string name;
    for (auto _ : state) {
        id = id % kDevices + 1;
        const std::string sql = rwdb::TranslateSql(Tsql(id), rwdb::Dialect::kSqlite).sql;
        sqlite3_stmt* stmt = nullptr;
        // The id is part of the text, so the statement is prepared and finalized in every
        // iteration and that cost is timed.
        sqlite3_prepare_v2(raw, sql.c_str(), -1, &stmt, nullptr);
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            // SQLite owns the column text and frees it with the statement, so it is copied before
            // sqlite3_finalize.
            name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        }
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(name);
    }
    sqlite3_close(raw);
}

void BM_LeaseCycleRawLibpq(benchmark::State& state) {
    if (!HavePostgres()) {
        state.SkipWithError("no PostgreSQL");
        return;
    }
    PGconn* conn = RawConnection();
    int id = 0;
    std::string name;
    for (auto _ : state) {
        id = id % kDevices + 1;
        const std::string sql = rwdb::TranslateSql(Tsql(id), rwdb::Dialect::kPostgres).sql;
        PGresult* result = PQexec(conn, sql.c_str());
        // A failed query has no tuples and gives an empty name.
        name = PQntuples(result) > 0 ? PQgetvalue(result, 0, 0) : "";
        benchmark::DoNotOptimize(name);
        PQclear(result);
    }
    PQfinish(conn);
}

void BM_RecoveryAfterRestart(benchmark::State& state) {
    if (!HavePostgres()) {
        state.SkipWithError("no PostgreSQL");
        return;
    }
    const char* restart = std::getenv("COMMDB_BENCH_PG_RESTART");
    std::unique_ptr<commdb::test::TestRole> role;
    std::unique_ptr<commdb::test::TcpProxy> proxy;
    commdb::test::ServerInfo info = Database().info();
    // With no restart command, the engine connects through the relay under a separate role, which
    // needs both the schema and the table grant to read device names.
    if (restart == nullptr) {
        role = std::make_unique<commdb::test::TestRole>(Database(), "b3nch-pw");
        Database().Exec("grant usage on schema zemdb to " + role->name());
        Database().Exec("grant select on zemdb..tbl_Resource to " + role->name());
        info = role->info();
        proxy = std::make_unique<commdb::test::TcpProxy>(
            std::stoi(info.serviceName.substr(info.serviceName.rfind(':') + 1)));
        info.serviceName = "127.0.0.1:" + std::to_string(proxy->port());
    }
    commdb::test::EngineConfig config(info);
    // Must come before InitCommDB, so that the engine starts with these settings.
    config.Apply();
    for (auto _ : state) {
        COskCommDBEngine::Destroy();
        if (!COskCommDBEngine::InitCommDB("Bench", 3)) {
            state.SkipWithError("engine did not start");
            return;
        }
        COskCommDBEngine* facade = COskCommDBEngine::Instance("Bench");
        std::atomic<bool> stop{false};
        std::atomic<long> failed{0};
        // Zero means no answer yet; the waiting loop below and the final figure both rely on it.
        std::atomic<long> answered_at_ns{0};  // steady clock of the first answer after up
        std::atomic<bool> up{false};
        std::atomic<bool> down{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            // t is captured by value because the loop changes it. The rest is captured by
            // reference and outlives the threads, which are joined within the same iteration.
            threads.emplace_back([&, t] {
                std::string name;
                int id = t;
                while (!stop.load()) {
                    id = id % kDevices + 1;
                    const int rc = facade->GetDevName(static_cast<unsigned int>(id), name);
                    // Only 1 counts as an answer. Failures are counted over the whole run, not
                    // just during the outage.
                    if (rc != 1) {
                        ++failed;
                    } else if (up.load()) {
                        long expected = 0;
                        // The exchange succeeds only while the value is still 0, so the earliest
                        // thread to get here sets the time and later ones leave it alone.
                        answered_at_ns.compare_exchange_strong(
                            expected, static_cast<long>(Clock::now().time_since_epoch().count()));
                    }
                }
            });
        }
        // Lets the threads make calls on a working server before it goes away.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        down.store(true);
        if (restart != nullptr) {
            if (std::system(restart) != 0) {
                // The run goes on after this error, because the threads must still be stopped and
                // joined: destroying a joinable std::thread terminates the program.
                state.SkipWithError("restart command failed");
            }
        } else {
            proxy->SetMode(commdb::test::TcpProxy::Mode::kDrop);
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            proxy->SetMode(commdb::test::TcpProxy::Mode::kForward);
        }
        // Taken before up is set, so a recorded answer cannot be earlier than this moment and the
        // difference is not negative.
        const auto back = Clock::now();
        up.store(true);
        // Gives up after 30 seconds, so a server that never answers cannot hang the benchmark; the
        // result is then -1.
        while (answered_at_ns.load() == 0 && Clock::now() - back < std::chrono::seconds(30)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        stop.store(true);
        for (auto& thread : threads) {
            thread.join();
        }
        const double first_answer_ms =
            answered_at_ns.load() == 0
                ? -1
                : std::chrono::duration<double, std::milli>(
                      Clock::time_point(Clock::duration(answered_at_ns.load())) - back)
                      .count();
        state.counters["first_answer_ms"] = first_answer_ms;
        state.counters["failed_calls"] = static_cast<double>(failed.load());
        state.counters["real_restart"] = restart != nullptr ? 1 : 0;
    }
    // Stops the engine while the relay and the role, both locals of this function, still exist.
    COskCommDBEngine::Destroy();
}

// One iteration already lasts kRunFor, so it is not repeated. Real time is used because the work
// happens on other threads, whose CPU time the main thread's clock does not show.
BENCHMARK(BM_Pool)->Arg(1)->Arg(3)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawLibpq)->Arg(1)->Arg(3)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LeaseCycle)
    ->ArgNames({"pg", "caller"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LeaseCycleRawSqlite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LeaseCycleRawLibpq)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecoveryAfterRestart)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
