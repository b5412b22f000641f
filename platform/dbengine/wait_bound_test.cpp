// How long a lease may take when the database stops answering: a server that
// hangs (behind a relay that goes silent) or a SQLite file that another
// session holds under an exclusive lock. Every call ends within the lease
// wait plus the query timeout, one caller at a time probes the database while
// the others fail at once, the cause is logged once, and calls answer again
// soon after the database does.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "dbengine/osk_db_engine.h"
#include "log/log_capture.h"
#include "testkit/backend.h"
#include "testkit/outage.h"
#include "testkit/private_cluster.h"
#include "testkit/sqlite_lock.h"
#include "testkit/tcp_proxy.h"

namespace {

using commdb::test::TcpProxy;
using commdb::test::TestDatabase;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kLeaseWait{300};
constexpr milliseconds kQueryTimeout{800};
// Scheduling and the sanitizers' slowdown, never less than the configuration.
constexpr milliseconds kMargin{1000};
constexpr milliseconds kBound = kLeaseWait + kQueryTimeout + kMargin;
constexpr milliseconds kAtOnce{200};

long long Ms(Clock::duration d) {
    return std::chrono::duration_cast<milliseconds>(d).count();
}

constexpr const char kTable[] = "create table t (v int); insert into t values (7)";

class WaitBound : public ::testing::Test {
  protected:
    void SetUp() override {
        if (commdb::test::SkipUnlessBackendAvailable()) {
            GTEST_SKIP() << "backend not available";
        }
        db_ = TestDatabase::Create();
        if (db_->backend() == "sqlite") {
            commdb::test::WriteSqliteFile(File(), kTable);
            database_ = db_->Open();
        } else {
            role_ = std::make_unique<commdb::test::TestRole>(*db_, "w4it-pw");
            db_->Exec("create table zemdb..t (v int)");
            db_->Exec("insert into zemdb..t values (7)");
            db_->Exec("grant usage on schema zemdb to " + role_->name());
            db_->Exec("grant select on zemdb..t to " + role_->name());
            const commdb::test::ServerInfo& i = role_->info();
            proxy_ = std::make_unique<TcpProxy>(
                std::stoi(i.serviceName.substr(i.serviceName.rfind(':') + 1)));
            database_ = RWDBManager::database(i.lib, "127.0.0.1:" + std::to_string(proxy_->port()),
                                              i.user, i.password, i.dbInfo);
        }
        ASSERT_TRUE(database_.isValid()) << database_.status().message();
    }
    void TearDown() override {
        Resume();  // whatever the test did, nothing stays stopped
        database_ = RWDBDatabase();
        db_.reset();
        proxy_.reset();
        role_.reset();
    }

    std::string File() const { return db_->info().serviceName + "/zemdb.db"; }

    // The database stops answering. SQLite: the file is replaced by one that
    // another session holds locked, so every session must reopen it (open
    // sessions in WAL mode are never kept out by another's lock). PostgreSQL:
    // the server goes silent, after closing every session first when
    // lose_sessions says so.
    void Hang(bool lose_sessions = false) {
        if (cluster_) {
            if (lose_sessions) {
                RWDBConnection admin = database_.connection();
                admin.executeSql(
                    "select pg_terminate_backend(pid) from pg_stat_activity where "
                    "application_name = 'commdb' and pid <> pg_backend_pid()");
                std::this_thread::sleep_for(milliseconds(100));
            }
            cluster_->Stop();
            return;
        }
        if (proxy_) {
            if (lose_sessions) {
                proxy_->SetMode(TcpProxy::Mode::kDrop);
                std::this_thread::sleep_for(milliseconds(100));
            }
            proxy_->SetMode(TcpProxy::Mode::kHang);
            return;
        }
        lock_ = commdb::test::ReplaceByLockedFile(File(), kTable);
        // Past the 100 ms for which a session trusts its last look at its files.
        std::this_thread::sleep_for(milliseconds(150));
    }
    void Resume() {
        if (cluster_) {
            cluster_->Continue();
        }
        if (proxy_) {
            proxy_->SetMode(TcpProxy::Mode::kForward);
        }
        lock_.reset();
    }

    // One call as a query member makes it: lease, one statement, give back.
    static bool Call(COskDBConnMgr& pool) {
        RWDBConnection* conn = nullptr;
        GuardConn lease(conn, &pool, true);
        if (conn == nullptr) {
            return false;
        }
        RWDBReader reader = conn->executeSql("select v from zemdb..t").table().reader();
        int v = 0;
        return reader() && (reader >> v).status().isValid() && v == 7;
    }

    // Leases every connection of the pool at once, so that all are open.
    static void OpenAll(COskDBConnMgr& pool) {
        std::vector<RWDBConnection*> conns(pool.MaxConnections(), nullptr);
        std::vector<std::unique_ptr<GuardConn>> leases;
        for (RWDBConnection*& conn : conns) {
            leases.push_back(std::make_unique<GuardConn>(conn, &pool));
            ASSERT_NE(conn, nullptr);
        }
        ASSERT_EQ(pool.OpenConnections(), pool.MaxConnections());
    }

    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<commdb::test::TestRole> role_;
    std::unique_ptr<TcpProxy> proxy_;
    std::unique_ptr<commdb::test::SqliteFileLock> lock_;
    commdb::test::PrivateCluster* cluster_ = nullptr;  // the suite's, when it has one
    RWDBDatabase database_;

    void EveryCallEndsWithinItsBoundWhileTheDatabaseHangs();
    void OpeningAndReopeningAreBoundedLikeAStatement();
    void WhileOneCallReopensAConnectionOthersFailAtOnce();
};

// The whole server stopped with SIGSTOP, on a cluster of the suite's own.
class StoppedServer : public WaitBound {
  protected:
    static void SetUpTestSuite() {
        if (commdb::test::BackendName() == "postgresql" && commdb::test::PostgresConfigured()) {
            server_ = new commdb::test::PrivateCluster(COMMDB_SOURCE_DIR "/scripts/pg");
        }
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        if (commdb::test::BackendName() != "postgresql") {
            GTEST_SKIP() << "only a server can be stopped";
        }
        if (commdb::test::SkipUnlessBackendAvailable()) {
            GTEST_SKIP() << "backend not available";
        }
        ASSERT_NE(server_, nullptr);
        cluster_ = server_;
        const commdb::test::ServerInfo& i = cluster_->info();
        database_ = RWDBManager::database(i.lib, i.serviceName, i.user, i.password, i.dbInfo);
        ASSERT_TRUE(database_.isValid()) << database_.status().message();
        RWDBConnection admin = database_.connection();
        for (const char* sql :
             {"drop schema if exists zemdb cascade", "create schema zemdb",
              "create table zemdb..t (v int)", "insert into zemdb..t values (7)"}) {
            ASSERT_TRUE(admin.executeSql(sql).status().isValid()) << sql;
        }
    }

    static commdb::test::PrivateCluster* server_;
};

commdb::test::PrivateCluster* StoppedServer::server_ = nullptr;

void WaitBound::EveryCallEndsWithinItsBoundWhileTheDatabaseHangs() {
    COskDBConnMgr pool(database_, 2, kLeaseWait, kQueryTimeout);
    OpenAll(pool);
    commdb_log::LogCapture capture;
    const commdb::test::OutageRun run = commdb::test::RunThroughOutage(
        8, milliseconds(300), milliseconds(3000), milliseconds(1700), [&] { Hang(); },
        [&] { Resume(); }, [&](int, int&) { return Call(pool); });
    const auto [failed, failed_at_once] = run.Failures(kAtOnce);
    EXPECT_LT(Ms(run.Longest()[0]), Ms(kBound));
    EXPECT_GT(failed, 0);  // the outage was seen
    EXPECT_GT(failed_at_once, failed / 2) << failed_at_once << " of " << failed;
    EXPECT_LT(Ms(run.Recovery()), 1000);
    EXPECT_EQ(run.LateFailures(std::chrono::seconds(1)), 0);
    // The cause once (a second one may follow when the reason changes), and
    // the recovery once.
    EXPECT_GE(capture.Count("COskDBConnMgr: database unreachable"), 1u);
    EXPECT_LE(capture.Count("COskDBConnMgr: database unreachable"), 3u);
    EXPECT_EQ(capture.Count("COskDBConnMgr: database reachable again"), 1u);
}

// Opening a connection and reopening one that went bad wait no longer than
// running a statement does.
void WaitBound::OpeningAndReopeningAreBoundedLikeAStatement() {
    for (const bool open_first : {false, true}) {
        COskDBConnMgr pool(database_, 1, kLeaseWait, kQueryTimeout);
        if (open_first) {
            OpenAll(pool);
        }
        Hang(open_first);
        const auto start = Clock::now();
        EXPECT_FALSE(Call(pool));
        const auto took = Clock::now() - start;
        EXPECT_LT(Ms(took), Ms(kBound)) << (open_first ? "reopen" : "open");
        Resume();
        bool back = false;
        const auto resumed = Clock::now();
        while (!back && Clock::now() - resumed < std::chrono::seconds(1)) {
            back = Call(pool);
        }
        EXPECT_TRUE(back) << (open_first ? "reopen" : "open");
    }
}

void WaitBound::WhileOneCallReopensAConnectionOthersFailAtOnce() {
    COskDBConnMgr pool(database_, 2, kLeaseWait, milliseconds(3000));
    OpenAll(pool);
    Hang(true);  // both sessions must be reopened, and reopening hangs
    std::atomic<bool> probe_done{false};
    std::thread probe([&] {
        Call(pool);
        probe_done.store(true);
    });
    std::this_thread::sleep_for(milliseconds(300));
    for (int i = 0; i < 10; ++i) {
        const auto start = Clock::now();
        EXPECT_FALSE(Call(pool));
        const auto took = Clock::now() - start;
        EXPECT_LT(Ms(took), Ms(kAtOnce));
        if (took >= kAtOnce) {
            break;  // one is enough to show it
        }
    }
    EXPECT_FALSE(probe_done.load());  // the probe was still under way meanwhile
    Resume();
    probe.join();
}

// A temp-table fill whose server stops reading in mid-stream ends at its
// bound too, also while rows are still being sent.
TEST_F(StoppedServer, BulkInsertIntoAStoppedBackendEndsWithinItsBound) {
    COskDBConnMgr pool(database_, 1, kLeaseWait, kQueryTimeout);
    RWDBConnection* conn = nullptr;
    GuardConn lease(conn, &pool);
    ASSERT_NE(conn, nullptr);
    RWDBReader pid_reader = conn->executeSql("select pg_backend_pid()").table().reader();
    int pid = 0;
    ASSERT_TRUE(pid_reader());
    pid_reader >> pid;
    ASSERT_TRUE(conn->executeSql("create table #fill (v varchar(255))").status().isValid());
    constexpr size_t kRows = 400000;  // far more than the socket buffers hold
    RWDBTBuffer<RWCString> values(kRows);
    for (size_t i = 0; i < kRows; ++i) {
        values[i] = std::string(200, 'x');
    }
    RWDBBulkInserter inserter = database_.table("#fill").bulkInserter(*conn);
    inserter << values;
    std::atomic<bool> done{false};
    std::thread stop([&] {
        std::this_thread::sleep_for(milliseconds(100));
        kill(pid, SIGSTOP);
        // Resumed in any case, so that a fill that does not end by itself
        // ends here (and fails the bound) instead of hanging the test.
        for (const auto until = Clock::now() + kBound * 2; !done.load() && Clock::now() < until;) {
            std::this_thread::sleep_for(milliseconds(10));
        }
        kill(pid, SIGCONT);
    });
    const auto start = Clock::now();
    const RWDBResult result = inserter.execute(kRows);
    const auto took = Clock::now() - start;
    done.store(true);
    stop.join();
    EXPECT_FALSE(result.status().isValid());
    EXPECT_LT(Ms(took), Ms(kBound));
}

#define WAIT_BOUND_TESTS(Fixture)                                       \
    TEST_F(Fixture, EveryCallEndsWithinItsBoundWhileTheDatabaseHangs) { \
        EveryCallEndsWithinItsBoundWhileTheDatabaseHangs();             \
    }                                                                   \
    TEST_F(Fixture, OpeningAndReopeningAreBoundedLikeAStatement) {      \
        OpeningAndReopeningAreBoundedLikeAStatement();                  \
    }                                                                   \
    TEST_F(Fixture, WhileOneCallReopensAConnectionOthersFailAtOnce) {   \
        WhileOneCallReopensAConnectionOthersFailAtOnce();               \
    }

WAIT_BOUND_TESTS(WaitBound)
WAIT_BOUND_TESTS(StoppedServer)

}  // namespace
