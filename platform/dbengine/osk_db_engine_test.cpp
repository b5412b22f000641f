// The pool: bounded leases, two leases on one thread, many threads at once,
// fair turns, and the faults a pool meets: connections the server dropped or
// killed mid-read, a server that went away or hangs, a stopped backend,
// SQLite files replaced or damaged under it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/types.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "dbengine/osk_db_engine.h"
#include "log/log_capture.h"
#include "testkit/backend.h"
#include "testkit/tcp_proxy.h"
#include "testkit/threads.h"

namespace {

using commdb::test::TcpProxy;
using commdb::test::TestDatabase;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The first column of the first row of sql as an int; -1 when there is none.
int FirstInt(const RWDBConnection& conn, const std::string& sql) {
    // The status is asked after the read, so a value that arrived before an error is dropped in
    // favour of -1. A genuine -1 in the data cannot be told from a failure, which is why the tests
    // store positive numbers.
    RWDBReader reader = conn.executeSql(sql).table().reader();
    int value = -1;
    if (reader()) {
        reader >> value;
    }
    return reader.status().isValid() ? value : -1;
}

// The server process behind a lease of pool; 0 when none could be had.
int LeasedBackendPid(COskDBConnMgr& pool) {
    RWDBConnection* conn = nullptr;
    GuardConn lease(conn, &pool);
    return conn == nullptr ? 0 : FirstInt(*conn, "select pg_backend_pid()");
}

// A SQLite database file with one table t holding v.
void WriteSqliteFile(const std::string& path, int v) {
    // Removed first, so the result is a new file and not a changed old one; a session that still
    // has the old file open does not see the new one through it.
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    const std::string sql =
        "PRAGMA journal_mode=WAL; create table t (v int); insert into t values (" +
        std::to_string(v) + ")";
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Supplies a fresh test database and an opened handle. Each test builds its own pool on that
// handle, because size, lease wait and query timeout are what the tests vary.
class Pool : public ::testing::Test {
  protected:
    void SetUp() override {
        if (commdb::test::SkipUnlessBackendAvailable()) {
            GTEST_SKIP() << "backend not available";
        }
        db_ = TestDatabase::Create();
        database_ = db_->Open();
        ASSERT_TRUE(database_.isValid()) << database_.status().message();
    }
    std::unique_ptr<TestDatabase> db_;
    RWDBDatabase database_;
};

TEST_F(Pool, LeasesAreBoundedAndComeBack) {
    // The third lease below is asked for on the thread that holds the other two, so no release can
    // come while it waits. It has to use up the 50 ms and end with null, where an unbounded wait
    // would hang the test.
    COskDBConnMgr pool(database_, 2, std::chrono::milliseconds(50));
    RWDBConnection* a = nullptr;
    RWDBConnection* b = nullptr;
    {
        GuardConn first(a, &pool, true);
        GuardConn second(b, &pool);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_NE(a, b);
        RWDBConnection* c = nullptr;
        const auto start = std::chrono::steady_clock::now();
        GuardConn third(c, &pool);
        EXPECT_EQ(c, nullptr);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    }
    EXPECT_EQ(a, nullptr);  // the guard empties the pointer it filled
    RWDBConnection* again = nullptr;
    GuardConn lease(again, &pool);
    EXPECT_NE(again, nullptr);
    // Still two: the last lease was served from a returned connection and opened nothing.
    EXPECT_EQ(pool.OpenConnections(), 2u);
}

TEST_F(Pool, NullManagerGivesNoConnection) {
    // A junk value that is not dereferenced. Starting from null would not show that the guard
    // overwrites the pointer when it has no manager.
    RWDBConnection* conn = reinterpret_cast<RWDBConnection*>(1);
    GuardConn lease(conn, nullptr);
    EXPECT_EQ(conn, nullptr);
}

TEST_F(Pool, ManyThreadsShareFewConnections) {
    db_->Exec("create table zemdb..t (v int)");
    db_->Exec("insert into zemdb..t values (7)");
    // Twelve threads compete for three connections, so most of them queue. The long wait keeps a
    // slow machine from turning a queued lease into a timeout.
    COskDBConnMgr pool(database_, 3, std::chrono::milliseconds(5000));
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 12; ++i) {
        threads.emplace_back([&] {
            for (int round = 0; round < 20; ++round) {
                RWDBConnection* conn = nullptr;
                GuardConn lease(conn, &pool);
                // Not reported here, but the round is missing from the total: a single failed
                // lease leaves good at 239 instead of 240.
                if (conn == nullptr) {
                    continue;
                }
                RWDBReader reader = conn->executeSql("select v from zemdb..t").table().reader();
                int v = 0;
                // The comma reads the column before comparing it, so a round counts when a row
                // came and its value is right.
                if (reader() && (reader >> v, v == 7)) {
                    ++good;
                }
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(good.load(), 12 * 20);
    EXPECT_LE(pool.OpenConnections(), 3u);
}

TEST_F(Pool, DroppedConnectionIsReplacedOnTheNextLease) {
    if (db_->backend() != "postgresql") {
        GTEST_SKIP() << "only a server can drop a connection";
    }
    // A single slot makes sure that the next lease meets the connection that was killed.
    COskDBConnMgr pool(database_, 1, std::chrono::milliseconds(1000));
    int backend_pid = 0;
    {
        RWDBConnection* conn = nullptr;
        GuardConn lease(conn, &pool);
        ASSERT_NE(conn, nullptr);
        RWDBReader reader = conn->executeSql("select pg_backend_pid()").table().reader();
        ASSERT_TRUE(reader());
        reader >> backend_pid;
    }
    // Sent over the test database's own session, as the pool's connection is the one to be ended.
    db_->Exec("select pg_terminate_backend(" + std::to_string(backend_pid) + ")");
    // Termination is asynchronous: the pause lets the server close the connection before the next
    // lease examines it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    RWDBConnection* conn = nullptr;
    GuardConn lease(conn, &pool);
    ASSERT_NE(conn, nullptr);
    RWDBResult result = conn->executeSql("select pg_backend_pid()");
    ASSERT_TRUE(result.status().isValid()) << result.status().message();
    RWDBReader reader = result.table().reader();
    ASSERT_TRUE(reader());
    int new_pid = 0;
    reader >> new_pid;
    // A different server process shows that the pool reconnected. A working query alone would also
    // pass if the kill had missed.
    EXPECT_NE(new_pid, backend_pid);
}

TEST_F(Pool, LeasesAreFirstComeFirstServedUnderMoreThreadsThanConnections) {
    db_->Exec("create table zemdb..t (v int)");
    db_->Exec("insert into zemdb..t values (7)");
    constexpr int kThreads = 32;
    // A pool of 1 makes every turn pass through the queue; a pool of 3 adds several releases and
    // grants that overlap.
    for (const std::size_t size : {std::size_t{1}, std::size_t{3}}) {
        COskDBConnMgr pool(database_, size, milliseconds(5000));
        std::vector<int> calls(kThreads, 0);
        std::atomic<int> failed{0};
        commdb::test::RunThreadsFor(kThreads, milliseconds(1500), [&](int t) {
            RWDBConnection* conn = nullptr;
            GuardConn lease(conn, &pool);
            if (conn == nullptr || FirstInt(*conn, "select v from zemdb..t") != 7) {
                ++failed;
                return;
            }
            // Each thread writes its own element of a vector that does not grow, so the counters
            // need no lock.
            ++calls[static_cast<std::size_t>(t)];
        });
        // For the bound below, a slowest thread with 10 turns allows the fastest 2 * 10 + 2 = 22.
        // The added 2 keeps very small counts from failing on chance.
        const auto [low, high] = std::minmax_element(calls.begin(), calls.end());
        EXPECT_EQ(failed.load(), 0) << "pool of " << size;
        EXPECT_GT(*low, 0) << "pool of " << size;
        // Served in turn: no thread gets far more turns than another.
        EXPECT_LE(*high, 2 * *low + 2) << "pool of " << size << ": " << *low << " to " << *high;
        EXPECT_LE(pool.OpenConnections(), size);
    }
}

TEST_F(Pool, ReplacedOrDamagedSqliteFileIsNoticedOnLease) {
    if (db_->backend() != "sqlite") {
        GTEST_SKIP() << "only an embedded database has files to replace";
    }
    // Written directly, so that the pool's sessions are the file's only users
    // (a replaced file must not meet another session's write-ahead log).
    const std::string path = db_->info().serviceName + "/zemdb.db";
    WriteSqliteFile(path, 7);
    COskDBConnMgr pool(database_, 1, milliseconds(500));
    commdb_log::LogCapture capture;
    // Takes a new lease per call, since the files are looked at on lease. -2 means no lease was
    // granted, while -1 would mean that the pool lent out a connection which then could not read
    // the table.
    auto read = [&] {
        RWDBConnection* conn = nullptr;
        GuardConn lease(conn, &pool);
        return conn == nullptr ? -2 : FirstInt(*conn, "select v from zemdb..t");
    };
    // Opens the one session on the original file; without it the first step would meet a new
    // connection and prove nothing about noticing a change.
    ASSERT_EQ(read(), 7);

    // The steps build on each other: each starts from the file and the pool state that the one
    // before it left, so their order matters.
    struct Step {
        const char* what;
        std::function<void()> change;
        int expected;  // -2: no connection could be had
    };
    // In the same directory, so that the rename replaces the database in one move and no
    // half-written file is ever found under its name.
    const std::string next = path + ".next";
    const std::vector<Step> steps = {
        {"replaced by rename",
         [&] { WriteSqliteFile(next, 8), std::filesystem::rename(next, path); }, 8},
        {"replaced by garbage",
         [&] {
             // Two 4096-byte blocks without a SQLite header: the file exists and has a plausible
             // size, but cannot be opened as a database.
             std::ofstream(next) << std::string(8192, 'x');
             std::filesystem::rename(next, path);
         },
         -2},
        {"still garbage", [] {}, -2},
        {"good again", [&] { WriteSqliteFile(next, 9), std::filesystem::rename(next, path); }, 9},
        {"deleted", [&] { std::filesystem::remove(path); }, -2},
        {"back", [&] { WriteSqliteFile(path, 10); }, 10},
    };
    for (const Step& step : steps) {
        step.change();
        // Past the 100 ms for which a session trusts its last look at the files.
        std::this_thread::sleep_for(milliseconds(150));
        EXPECT_EQ(read(), step.expected) << step.what;
    }
    // Failed reconnects keep their slot, and later ones reuse it, so six changes of the file do
    // not add a connection.
    EXPECT_EQ(pool.OpenConnections(), 1u);
    // Two spells without a usable file, each logged once, each followed by one recovery.
    EXPECT_EQ(capture.Count("COskDBConnMgr: database unreachable"), 2u);
    // The recoveries belong to "good again" and "back". The first replacement also forces a
    // reconnect, but it succeeds with no failure on record, so it logs nothing. "still garbage"
    // repeats a reason already reported and stays silent too.
    EXPECT_EQ(capture.Count("COskDBConnMgr: database reachable again"), 2u);
}

TEST_F(Pool, SqliteErrorThatMeansADamagedFileBreaksTheConnection) {
    if (db_->backend() != "sqlite") {
        GTEST_SKIP() << "only an embedded database has files to damage";
    }
    // Rows on many pages, written and checkpointed before the session opens.
    const std::string path = db_->info().serviceName + "/zemdb.db";
    WriteSqliteFile(path, 7);
    {
        sqlite3* raw = nullptr;
        sqlite3_open(path.c_str(), &raw);
        // 2000 rows of 500 characters come to about a million bytes, so the table spreads over
        // hundreds of pages and counting it has to read pages that get damaged below.
        sqlite3_exec(raw,
                     "create table big (b text); with recursive n(i) as (select 1 union all "
                     "select i + 1 from n where i < 2000) insert into big select "
                     "printf('%0500d', i) from n",
                     nullptr, nullptr, nullptr);
        sqlite3_close(raw);
    }
    // Taken straight from the database, not from a pool: a lease would reconnect on its own and
    // hide the state this test looks at.
    RWDBConnection conn = database_.connection();
    ASSERT_EQ(FirstInt(conn, "select v from zemdb..t"), 7);
    // Damaged in place (the same file): every page after the first.
    {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        // Leaves the first 4096 bytes, and with them the file header, as they were. The file keeps
        // its size and identity, so the damage shows only when a later page is read.
        file.seekp(4096);
        file << std::string(static_cast<std::size_t>(std::filesystem::file_size(path)) - 4096, 'x');
    }
    EXPECT_TRUE(conn.IsAlive());  // nothing to see from outside
    RWDBReader reader = conn.executeSql("select count(*) from zemdb..big").table().reader();
    // The call is made for its effect: the error has to surface while rows are fetched, and the
    // reader's status carries it.
    reader();
    EXPECT_EQ(reader.status().errorCode(), RWDBStatus::kNotConnected) << reader.status().message();
    EXPECT_FALSE(conn.IsAlive());  // the error said the file is damaged
}

TEST_F(Pool, KilledMidReadFailsTheReadAndTheNextLeaseReconnects) {
    if (db_->backend() != "postgresql") {
        GTEST_SKIP() << "only a server can kill a session";
    }
    COskDBConnMgr pool(database_, 1, milliseconds(1000));
    // The pool's one connection is busy with the read, so the kill needs a session of its own.
    RWDBConnection admin = database_.connection();
    int pid = 0;
    {
        RWDBConnection* conn = nullptr;
        GuardConn lease(conn, &pool);
        ASSERT_NE(conn, nullptr);
        pid = FirstInt(*conn, "select pg_backend_pid()");
        RWDBReader reader = conn->executeSql("select generate_series(1, 1000000)").table().reader();
        // Waits for the first row, so that the statement is known to be running when the kill goes
        // out.
        ASSERT_TRUE(reader());
        FirstInt(admin, "select pg_terminate_backend(" + std::to_string(pid) + ")");
        // Starts at 1 for the row already taken above.
        int rows = 1;
        while (reader()) {
            ++rows;
        }
        EXPECT_LT(rows, 1000000);
        // The loop ends in the same way after the last row and after a broken connection. The
        // status is what tells a caller that the rows are incomplete.
        EXPECT_FALSE(reader.status().isValid());
    }
    const int new_pid = LeasedBackendPid(pool);
    EXPECT_GT(new_pid, 0);
    EXPECT_NE(new_pid, pid);
}

// A statement that runs for minutes ends at the bound on either backend (the
// lease's work is bounded from its grant); on PostgreSQL the server stops
// running it too.
TEST_F(Pool, LongStatementEndsAtTheQueryTimeoutAndIsCancelled) {
    // The fourth argument is the query timeout, here 300 ms. It runs from the grant of the lease
    // and covers all work done under it, not each statement separately.
    COskDBConnMgr pool(database_, 1, milliseconds(1000), milliseconds(300));
    const std::string slow =
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 2000000000) "
        "select count(*) from n";
    {
        RWDBConnection* conn = nullptr;
        // Taken before the lease, so it is earlier than the grant from which the 300 ms run, and
        // the measured time cannot come out shorter than the bound.
        const auto start = Clock::now();
        GuardConn lease(conn, &pool);
        ASSERT_NE(conn, nullptr);
        RWDBReader reader = conn->executeSql(slow).table().reader();
        reader();
        const auto took = Clock::now() - start;
        EXPECT_EQ(reader.status().errorCode(), RWDBStatus::kNotConnected)
            << reader.status().message();
        EXPECT_NE(reader.status().message().find("timed out"), std::string::npos);
        EXPECT_GE(took, milliseconds(300));
        EXPECT_LT(took, milliseconds(2500));
        EXPECT_FALSE(conn->IsAlive());
    }
    if (db_->backend() == "postgresql") {
        RWDBConnection admin = database_.connection();
        // The text of this query begins with "select count", so the pattern does not match the
        // admin session itself.
        const std::string running =
            "select count(*) from pg_stat_activity where state = 'active' and query like "
            "'with recursive n(i)%'";
        int left = -1;
        // The server may notice the cancel a little later than the client gives up, so it is asked
        // up to 100 times, 20 ms apart, for about two seconds in all.
        for (int i = 0; i < 100 && left != 0; ++i) {
            left = FirstInt(admin, running);
            std::this_thread::sleep_for(milliseconds(20));
        }
        EXPECT_EQ(left, 0);
    }
    // The timed-out connection went back to the pool when the block ended. This lease finds it not
    // alive, reconnects it and works under a new deadline.
    RWDBConnection* conn = nullptr;
    GuardConn lease(conn, &pool);
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(FirstInt(*conn, "select 4"), 4);  // a fresh connection
}

TEST_F(Pool, StoppedBackendTimesOutAndTheConnectionIsReplaced) {
    if (db_->backend() != "postgresql") {
        GTEST_SKIP() << "only a server has a backend to stop";
    }
    COskDBConnMgr pool(database_, 1, milliseconds(1000), milliseconds(300));
    const int pid = LeasedBackendPid(pool);
    ASSERT_GT(pid, 0);
    // A stopped process keeps its socket open, so nothing looks wrong from the client's side until
    // an answer is overdue.
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    {
        RWDBConnection* conn = nullptr;
        GuardConn lease(conn, &pool);
        // The lease is still granted: nothing in it waited for an answer from the stopped process,
        // and the silence is met by the first statement.
        ASSERT_NE(conn, nullptr);
        const auto start = Clock::now();
        const RWDBResult result = conn->executeSql("select 1");
        const auto took = Clock::now() - start;
        // Resumed as soon as the time is taken, so that the old server process can run on and end
        // instead of staying stopped.
        kill(pid, SIGCONT);
        EXPECT_EQ(result.status().errorCode(), RWDBStatus::kNotConnected);
        EXPECT_NE(result.status().message().find("timed out"), std::string::npos)
            << result.status().message();
        EXPECT_GE(took, milliseconds(300));
        EXPECT_LT(took, milliseconds(2500));
        EXPECT_FALSE(conn->IsAlive());
    }
    const int new_pid = LeasedBackendPid(pool);
    EXPECT_GT(new_pid, 0);
    EXPECT_NE(new_pid, pid);
}

// A server reached through a relay that can go silent or away.
class PoolBehindProxy : public Pool {
  protected:
    void SetUp() override {
        Pool::SetUp();
        // A skip in the base SetUp returns from that function alone. Without this check the code
        // below would go on and use a db_ that was not created.
        if (IsSkipped()) {
            return;
        }
        if (db_->backend() != "postgresql") {
            GTEST_SKIP() << "only a server can hang or go away";
        }
        role_ = std::make_unique<commdb::test::TestRole>(*db_, "pr0xy-pw");
        const commdb::test::ServerInfo& i = role_->info();
        // Takes what follows the last colon as the port: "localhost:5433" gives "5433".
        const std::string upstream = i.serviceName.substr(i.serviceName.rfind(':') + 1);
        proxy_ = std::make_unique<TcpProxy>(std::stoi(upstream));
        proxied_ = RWDBManager::database(i.lib, "127.0.0.1:" + std::to_string(proxy_->port()),
                                         i.user, i.password, i.dbInfo);
        ASSERT_TRUE(proxied_.isValid()) << proxied_.status().message();
    }
    // Undone in reverse order of SetUp: the database handle goes before the relay it points at,
    // and the role goes last.
    void TearDown() override {
        proxied_ = RWDBDatabase();
        proxy_.reset();
        role_.reset();
    }

    std::unique_ptr<commdb::test::TestRole> role_;
    std::unique_ptr<TcpProxy> proxy_;
    RWDBDatabase proxied_;
};

TEST_F(PoolBehindProxy, SilentServerEndsTheCallWithinTheTimeout) {
    COskDBConnMgr pool(proxied_, 1, milliseconds(1000), milliseconds(300));
    // The time covers the query alone, not the lease. -2 stands for no lease and -1 for a lease
    // whose query failed.
    auto answer = [&](Clock::duration* took = nullptr) {
        RWDBConnection* conn = nullptr;
        GuardConn lease(conn, &pool);
        if (conn == nullptr) {
            return -2;
        }
        const auto start = Clock::now();
        const int value = FirstInt(*conn, "select 5");
        if (took != nullptr) {
            *took = Clock::now() - start;
        }
        return value;
    };
    ASSERT_EQ(answer(), 5);
    proxy_->SetMode(TcpProxy::Mode::kHang);
    Clock::duration took{};
    // -1 and not -2: the silence does not stop the lease, it fails the query made on it.
    EXPECT_EQ(answer(&took), -1);
    EXPECT_GE(took, milliseconds(300));
    // The cancel request meets the same silence; its wait is bounded too.
    EXPECT_LT(took, milliseconds(2500));
    proxy_->SetMode(TcpProxy::Mode::kForward);
    EXPECT_EQ(answer(), 5);  // the timed-out connection was replaced
}

TEST_F(PoolBehindProxy, WhileOneLeaseProbesAnUnreachableServerOthersFailAtOnce) {
    // The probe below hangs until its lease's deadline: long enough to watch.
    COskDBConnMgr pool(proxied_, 2, milliseconds(5000), milliseconds(3000));
    commdb_log::LogCapture capture;
    auto lease_once = [&] {
        RWDBConnection* conn = nullptr;
        GuardConn lease(conn, &pool);
        return conn != nullptr && FirstInt(*conn, "select 5") == 5;
    };
    // Puts one open connection in the pool, so the leases below start from a slot whose connection
    // has died.
    ASSERT_TRUE(lease_once());
    proxy_->SetMode(TcpProxy::Mode::kDrop);
    // These run one after another, so no probe is under way when the next begins: each makes its
    // own attempt to reconnect and fails by itself.
    for (int i = 0; i < 20; ++i) {
        EXPECT_FALSE(lease_once());  // each lease finds the server gone
    }
    // Now it accepts and stays silent: one lease hangs in its probe...
    proxy_->SetMode(TcpProxy::Mode::kHang);
    std::atomic<bool> probe_done{false};
    std::thread probe([&] {
        lease_once();
        probe_done.store(true);
    });
    // Long enough for the thread to be inside its reconnect, and far short of the 3000 ms after
    // which that gives up.
    std::this_thread::sleep_for(milliseconds(300));
    // ...and the others do not queue behind it.
    for (int i = 0; i < 20; ++i) {
        // The pool may hold two connections and has one, so without the refusal these leases would
        // try to open the second and hang as well. Under 200 ms shows that they neither did that
        // nor waited in the queue.
        const auto start = Clock::now();
        EXPECT_FALSE(lease_once());
        EXPECT_LT(Clock::now() - start, milliseconds(200));
    }
    // Confirms that the refusals above came while the probe was still hanging, not after it had
    // ended.
    EXPECT_FALSE(probe_done.load());
    proxy_->SetMode(TcpProxy::Mode::kForward);
    probe.join();
    bool back = false;
    // The hanging probe may have ended in failure or success by now, so a few leases are allowed
    // to fail before one gets through.
    for (int i = 0; i < 50 && !back; ++i) {
        back = lease_once();
    }
    EXPECT_TRUE(back);
    // Logged per change of state, not per lease.
    EXPECT_EQ(capture.Count("COskDBConnMgr: database unreachable:"), 1u);
    // Dropped and silent connections can fail with different texts, so the reason may change
    // without a recovery in between. The colon in the pattern above keeps these lines out of its
    // count.
    EXPECT_LE(capture.Count("COskDBConnMgr: database unreachable (new reason)"), 2u);
    EXPECT_EQ(capture.Count("COskDBConnMgr: database reachable again"), 1u);
}

}  // namespace
